#include "support/XvfbFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace testsupport {

namespace {

std::vector<char*> ArgvOf(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

XvfbFixture::XvfbFixture(const std::string& screen) {
  if (const char* d = std::getenv("DISPLAY")) {
    hadDisplay_ = true;
    oldDisplay_ = d;
  }
  int fds[2];
  if (::pipe(fds) != 0) {
    error_ = "pipe failed";
    return;
  }
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten",
                                   "tcp", "-screen", "0", screen, "-noreset"};
  std::vector<char*> argv = ArgvOf(args);
  // The server dies with the test process, even when the test crashes (or CTest kills it on a
  // time-out) before the fixture stops it: fork, the parent-death signal, then exec.
  std::string program;
  for (std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin"; program.empty();) {
    size_t colon = dirs.find(':');
    std::string candidate = dirs.substr(0, colon) + "/Xvfb";
    if (::access(candidate.c_str(), X_OK) == 0) program = candidate;
    if (colon == std::string::npos) break;
    dirs.erase(0, colon + 1);
  }
  pid_t parent = ::getpid();
  pid_t pid = program.empty() ? -1 : ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execve(program.c_str(), argv.data(), environ);
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    error_ = "cannot start Xvfb";
    return;
  }
  pid_ = pid;
  // Xvfb writes the display number (and a newline) once it accepts connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (number.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0) {
    char buf[32];
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, n);
  }
  ::close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
  if (number.empty()) {
    error_ = "Xvfb did not report a display";
    return;
  }
  display_ = ":" + number;
  ::setenv("DISPLAY", display_.c_str(), 1);
}

XvfbFixture::~XvfbFixture() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (hadDisplay_) {
    ::setenv("DISPLAY", oldDisplay_.c_str(), 1);
  } else {
    ::unsetenv("DISPLAY");
  }
}

int XvfbFixture::Run(const std::vector<std::string>& command, std::string* output) {
  std::vector<std::string> args = command;
  std::vector<char*> argv = ArgvOf(args);
  int fds[2] = {-1, -1};
  if (output && ::pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
  }
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output) ::close(fds[1]);
  if (rc != 0) {
    if (output) ::close(fds[0]);
    return -1;
  }
  if (output) {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) output->append(buf, n);
    ::close(fds[0]);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
