/*
 * Takes an exclusive flock without waiting and holds it through an open descriptor until the
 * object is destroyed. Acquire gets a path from LockPath, which accepts only folders that pass
 * PrivateFolderProblem, then opens and locks that file. The file is not deleted afterwards: its
 * presence means nothing, only the lock on it counts.
 */
#include "platform/os/SingleInstanceLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/Os.h"

namespace os {
namespace {

// Empty when dir is a real folder of this user that only this user can write; else the reason.
std::string PrivateFolderProblem(const std::string& dir) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link to a folder is refused by the next test.
  if (::lstat(dir.c_str(), &st) != 0) return dir + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return dir + " is not a folder";
  if (st.st_uid != ::geteuid()) return dir + " belongs to another user";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return dir + " can be written by other users";
  return {};
}

}  // namespace

SingleInstanceLock::SingleInstanceLock(std::string name) : name_(std::move(name)) {}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string SingleInstanceLock::LockPath() {
  error_.clear();
  std::string runtime = GetEnv("XDG_RUNTIME_DIR");
  while (runtime.size() > 1 && runtime.back() == '/') runtime.pop_back();
  if (!runtime.empty() && PrivateFolderProblem(runtime).empty()) return runtime + "/" + name_ + ".lock";

  std::string tmp = GetEnv("TMPDIR");
  if (tmp.empty()) tmp = "/tmp";
  while (tmp.size() > 1 && tmp.back() == '/') tmp.pop_back();
  std::string dir = tmp + "/TavroWebExamSystem-" + std::to_string(::geteuid());
  // A folder that already exists is accepted here whoever made it; the check below decides whether
  // it is used.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    error_ = dir + ": " + std::strerror(errno);
    return {};
  }
  error_ = PrivateFolderProblem(dir);
  if (!error_.empty()) return {};
  return dir + "/" + name_ + ".lock";
}

SingleInstanceLock::Result SingleInstanceLock::Acquire() {
  // Opening the file again would give a second descriptor, whose flock would conflict with the one
  // already held.
  if (fd_ >= 0) return Result::Acquired;
  std::string path = LockPath();
  if (path.empty()) return Result::Failed;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error_ = path + ": " + std::strerror(errno);
    return Result::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since close may change errno.
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Result::AlreadyRunning;
    error_ = path + ": " + std::strerror(err);
    return Result::Failed;
  }
  fd_ = fd;
  return Result::Acquired;
}

}  // namespace os
