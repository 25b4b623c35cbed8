#pragma once
// The process-wide single-instance guard: flock on a lock file named after the program in
// $XDG_RUNTIME_DIR (or /tmp/). The lock lives as long as the object (and ends with the process).
#include <string>

namespace os {

class SingleInstanceLock {
 public:
  enum class Result { Acquired, AlreadyRunning, Failed };

  explicit SingleInstanceLock(std::string name);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // Main thread. Failed means the lock file could not be opened: the caller starts normally.
  Result Acquire();
  std::string LockPath() const;

 private:
  std::string name_;
  int fd_ = -1;
};

}  // namespace os
