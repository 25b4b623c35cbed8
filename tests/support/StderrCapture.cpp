/*
 * Points descriptor 2 at a file in a temporary folder and keeps a duplicate of the old one to put
 * back, so output written directly to the descriptor is caught too.
 */
#include "support/StderrCapture.h"

#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

StderrCapture::StderrCapture() : file_(dir_.File("stderr")) {
  saved_ = ::dup(2);
  int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(fd, 2);
  ::close(fd);
}

StderrCapture::~StderrCapture() { Restore(); }

std::string StderrCapture::Text() {
  Restore();
  return ReadFile(file_);
}

void StderrCapture::Restore() {
  if (saved_ < 0) return;
  ::dup2(saved_, 2);
  ::close(saved_);
  // Marks the capture as ended, so the destructor does nothing after Text().
  saved_ = -1;
}

}  // namespace testsupport
