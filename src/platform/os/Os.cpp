/*
 * Thin wrappers over POSIX calls that turn failures into return values such as an empty string,
 * false or -1. The state kept here is one atomic switch, which gates the debug output.
 * OpenWithDesktop checks the path first and then starts the helper through Spawn, which returns
 * without waiting for the child.
 */
#include "platform/os/Os.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>


extern char** environ;

namespace os {

namespace {
std::atomic<bool> g_debugOutput{false};
}  // namespace

void DebugOutput(const std::string& text) {
  if (!g_debugOutput.load(std::memory_order_relaxed)) return;
  ssize_t rc = ::write(STDERR_FILENO, text.data(), text.size());
  (void)rc;
}

void SetDebugOutput(bool on) { g_debugOutput = on; }
bool DebugOutputOn() { return g_debugOutput.load(); }

std::string ModulePath() {
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

std::string GetEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

bool SetEnv(const std::string& name, const std::string& value) { return ::setenv(name.c_str(), value.c_str(), 1) == 0; }

void Sleep(unsigned milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

int Spawn(const std::string& program, const std::vector<std::string>& args, std::string* errorText) {
  std::vector<char*> argv;
  // posix_spawn takes mutable char pointers; argv points into this copy, which must not change
  // once the pointers are taken.
  std::vector<std::string> copy = args;
  if (copy.empty()) copy.push_back(program);
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    if (errorText) *errorText = std::strerror(rc);
    return -1;
  }
  return pid;
}

bool OpenWithDesktop(const std::string& path) {
  struct stat st {};
  // stat follows links, so the mode bits tested below are the target's.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  // Never hand an executable or a script to the desktop: it could run it.
  if (S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) return false;
  std::string err;
  int pid = Spawn("/usr/bin/xdg-open", {"xdg-open", path}, &err);
  return pid > 0;
}

}  // namespace os
