// tavro-exam-session: the exam session's launcher, what a display manager runs for the session
// "在线考试" (/usr/share/xsessions/tavro-exam.desktop). It makes a minimal X session: a window
// manager with the program's own configuration, then the exam client, and nothing else of a
// desktop. The session ends when the client ends.
//
//   1. openbox --config-file <program folder>/exam-session-openbox.xml --sm-disable: no key or
//      mouse bindings, no menus, one desktop, no decorations, no margins. Plain openbox, never
//      openbox-session: that one runs the XDG autostart entries of the machine. Without openbox
//      (not installed, or it does not come up) the client runs alone, which the lock handles too.
//   2. It waits (up to 5 s) until the window manager manages the screen, so the exam window is
//      managed from its first map, then starts <program folder>/TavroWebExamSystem.
//   3. The client ends: the launcher waits for what the client started and left running (it is
//      their subreaper: the crash sender restarting the program after a crash, the updater that
//      replaces it), then stops the window manager (SIGTERM, SIGKILL after 3 s) and returns the
//      client's exit status (128 + the signal when a signal ended it).
// SIGTERM, SIGINT or SIGHUP (the display manager ends the session) is passed on to the client, so
// its exit procedure runs; the launcher goes on waiting as above. What the display manager's
// Xsession scripts start for every X session (the session bus, the input method daemon) they
// start here too; they run before this program.
//
// Everything it does goes to stderr, the display manager's session log (~/.xsession-errors).
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/DisplaySession.h"
#include "platform/desktop/XConnection.h"
#include "platform/os/Os.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t g_stopRequested = 0;

void OnStopSignal(int) { g_stopRequested = 1; }

void Say(const std::string& text) { std::fprintf(stderr, "tavro-exam-session: %s\n", text.c_str()); }

// Starts argv[0] (looked up in PATH when it has no slash) with the launcher's environment and
// the default signal dispositions and mask; -1 when it cannot be started.
pid_t Start(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    Say("cannot start " + argv[0] + ": " + std::strerror(rc));
    return -1;
  }
  return pid;
}

bool InPath(const std::string& name) {
  std::string path = os::GetEnv("PATH");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// The launcher's children still running (the window manager, and what the client left behind
// and the launcher adopted as their subreaper).
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  const std::string self = std::to_string(::getpid());
  DIR* proc = ::opendir("/proc");
  if (!proc) return children;
  while (dirent* e = ::readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid ...: the name may hold spaces and parentheses, the last ")" ends it.
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) != 2) continue;
    if (std::to_string(ppid) == self && state != 'Z') children.push_back(std::atoi(e->d_name));
  }
  ::closedir(proc);
  return children;
}

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// Waits until the window manager manages the screen, or it ended, or the limit.
bool WaitForWindowManager(pid_t wm, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline && !g_stopRequested) {
    if (std::unique_ptr<desktop::XConnection> x = desktop::XConnection::Open()) {
      if (!desktop::WindowManagerName(*x).empty()) return true;
    }
    int status = 0;
    if (::waitpid(wm, &status, WNOHANG) == wm) {
      Say("the window manager ended at its start (" + Describe(status) + ")");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void StopWindowManager(pid_t wm) {
  if (wm <= 0) return;
  ::kill(wm, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < deadline) {
    if (::waitpid(wm, nullptr, WNOHANG) != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(wm, SIGKILL);
  ::waitpid(wm, nullptr, 0);
}

}  // namespace

int main(int argc, char**) {
  if (argc > 1) {
    std::fprintf(stderr, "usage: tavro-exam-session (run by the display manager for the session 在线考试)\n");
    return 2;
  }
  std::string folder = os::ModulePath();
  folder = folder.substr(0, folder.rfind('/') + 1);
  const std::string client = folder + "TavroWebExamSystem";
  const std::string rc = folder + "exam-session-openbox.xml";
  if (os::GetEnv("DISPLAY").empty()) {
    Say("no DISPLAY: the session needs an X server");
    return 1;
  }

  // What the client leaves running comes to this process when the client ends.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &stop, nullptr);

  pid_t wm = -1;
  if (!InPath("openbox")) {
    Say("openbox is not installed: the client runs without a window manager");
  } else if (::access(rc.c_str(), R_OK) != 0) {
    Say("no " + rc + ": the client runs without a window manager");
  } else {
    wm = Start({"openbox", "--config-file", rc, "--sm-disable"});
    if (wm > 0 && !WaitForWindowManager(wm, std::chrono::seconds(5))) {
      Say("the window manager does not manage the screen: the client runs without one");
    }
  }

  pid_t clientPid = g_stopRequested ? -1 : Start({client});
  int clientStatus = clientPid > 0 ? 0 : 1 << 8;
  bool clientRunning = clientPid > 0;
  bool stopPassedOn = false;
  for (;;) {
    if (g_stopRequested && !stopPassedOn) {
      stopPassedOn = true;
      if (clientRunning) {
        ::kill(clientPid, SIGTERM);
      } else {
        for (pid_t child : Children())
          if (child != wm) ::kill(child, SIGTERM);
      }
    }
    if (!clientRunning) {
      bool others = false;
      for (pid_t child : Children()) others = others || child != wm;
      if (!others) break;
    }
    // Polled, so that a stop signal is passed on within 50 ms whenever it comes.
    int status = 0;
    pid_t ended = ::waitpid(-1, &status, WNOHANG);
    if (ended < 0 && errno == ECHILD) break;  // no child left at all
    if (ended <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    if (ended == clientPid) {
      clientRunning = false;
      clientStatus = status;
      Say("the client ended (" + Describe(status) + ")");
    } else if (ended == wm) {
      Say("the window manager ended (" + Describe(status) + ")");
      wm = -1;
    }
  }
  StopWindowManager(wm);
  if (WIFEXITED(clientStatus)) return WEXITSTATUS(clientStatus);
  if (WIFSIGNALED(clientStatus)) return 128 + WTERMSIG(clientStatus);
  return 1;
}
