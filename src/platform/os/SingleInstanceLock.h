#pragma once
// The process-wide single-instance guard: flock on a lock file named after the program, in
// $XDG_RUNTIME_DIR when that is a folder of this user that nobody else can write, else in
// "<$TMPDIR or /tmp>/TavroWebExamSystem-<uid>/", a folder this user creates at 0700 and uses only
// while it is a real folder of this user that nobody else can write. A lock file somebody else
// could create or hold therefore never decides whether this program starts. The lock lives as
// long as the object (and ends with the process).
#include <string>

namespace os {

class SingleInstanceLock {
 public:
  enum class Result { Acquired, AlreadyRunning, Failed };

  explicit SingleInstanceLock(std::string name);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // Main thread. Failed: no lock could be set up; Error() says why (for the log and the user).
  Result Acquire();
  // The lock file Acquire uses (the fallback folder is created here when needed); empty when no
  // usable folder exists, with Error() set.
  std::string LockPath();
  const std::string& Error() const { return error_; }

 private:
  std::string name_;
  std::string error_;
  int fd_ = -1;
};

}  // namespace os
