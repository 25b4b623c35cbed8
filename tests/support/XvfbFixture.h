#pragma once
// A private X server for tests that need real X11 behaviour (grabs, docks, window titles).
//
// Starts "Xvfb -displayfd N -nolisten tcp": the server picks a free display number itself and
// writes it once it accepts connections, so parallel tests never collide and nothing polls. The
// fixture sets DISPLAY for the test process (and the programs it starts) and restores it, and
// stops the server, when it is destroyed.
#include <string>
#include <vector>

namespace testsupport {

class XvfbFixture {
 public:
  explicit XvfbFixture(const std::string& screen = "1280x800x24");
  ~XvfbFixture();
  XvfbFixture(const XvfbFixture&) = delete;
  XvfbFixture& operator=(const XvfbFixture&) = delete;

  bool ok() const { return pid_ > 0 && !display_.empty(); }
  // ":N"
  const std::string& display() const { return display_; }
  const std::string& error() const { return error_; }

  // Runs a program (looked up in PATH, no shell) with this display and waits for it; returns
  // its exit status, or -1 when it could not be started. stdout goes to *output when given.
  static int Run(const std::vector<std::string>& argv, std::string* output = nullptr);

 private:
  int pid_ = -1;
  std::string display_;
  std::string error_;
  bool hadDisplay_ = false;
  std::string oldDisplay_;
};

}  // namespace testsupport
