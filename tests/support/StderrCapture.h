#pragma once
// Everything the process writes to stderr (the debug output of this platform) while it lives,
// kept in a file of its own; Text() ends the capture and returns what was written.
#include <string>

#include "support/TestSupport.h"

namespace testsupport {

class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  std::string Text();

 private:
  void Restore();
  TempDir dir_;
  std::string file_;
  int saved_ = -1;
};

}  // namespace testsupport
