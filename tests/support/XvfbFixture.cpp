#include "support/XvfbFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

std::vector<char*> ArgvOf(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

std::string FindInPath(const std::string& name) {
  for (std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin";;) {
    size_t colon = dirs.find(':');
    std::string candidate = dirs.substr(0, colon) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) return {};
    dirs.erase(0, colon + 1);
  }
}

// Starts args[0] (from PATH) with stdout and stderr on /dev/null. The child dies with the test
// process, even when the test crashes (or CTest kills it on a time-out) before the fixture stops
// it: fork, the parent-death signal, then exec. -1 when it cannot be started.
pid_t SpawnTiedChild(std::vector<std::string> args, const std::vector<std::string>& overrides = {}) {
  std::string program = FindInPath(args[0]);
  if (program.empty()) return -1;
  std::vector<char*> argv = ArgvOf(args);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    if (std::none_of(overrides.begin(), overrides.end(),
                     [&](const std::string& o) { return o.compare(0, name.size() + 1, name + "=") == 0; }))
      env.push_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  std::vector<char*> envp = ArgvOf(env);
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

// SIGTERM, and SIGKILL when it has not ended within 3 s (a window manager stuck on a loaded
// machine must not hang the test).
void StopChild(int* pid) {
  if (*pid <= 0) return;
  ::kill(*pid, SIGTERM);
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (::waitpid(*pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(*pid, SIGKILL);
      ::waitpid(*pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  *pid = -1;
}

// The window the property names on window, or 0.
xcb_window_t WindowProperty(xcb_connection_t* conn, xcb_window_t window, xcb_atom_t property) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(conn, xcb_get_property(conn, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
  xcb_window_t value = 0;
  if (reply && xcb_get_property_value_length(reply) >= 4) {
    value = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
  }
  free(reply);
  return value;
}

xcb_atom_t Atom(xcb_connection_t* conn, const char* name) {
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, std::strlen(name), name), nullptr);
  xcb_atom_t value = atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
  free(atom);
  return value;
}

// Whether a window manager announces itself on the default screen (EWMH check window).
bool WindowManagerManages(xcb_connection_t* conn, xcb_window_t root, xcb_atom_t check) {
  xcb_window_t w = WindowProperty(conn, root, check);
  return w != 0 && WindowProperty(conn, w, check) == w;
}

// openbox announces itself before it reads its configuration and grabs its key bindings; it
// manages windows only from its event loop, once all of that is done: map a probe window and wait
// until it is reparented into a frame. A map request that arrives during openbox's start-up is
// lost (the window stays unmanaged), so the probe asks again every 100 ms.
bool WindowManagerAnswers(xcb_connection_t* conn, xcb_window_t root, std::chrono::steady_clock::time_point deadline) {
  xcb_window_t probe = xcb_generate_id(conn);
  xcb_create_window(conn, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_map_window(conn, probe);
  bool answered = false;
  for (int attempt = 1; !answered && std::chrono::steady_clock::now() < deadline; ++attempt) {
    if (attempt % 20 == 0) {
      xcb_unmap_window(conn, probe);
      xcb_map_window(conn, probe);
    }
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn, xcb_query_tree(conn, probe), nullptr);
    answered = tree && tree->parent != root;
    free(tree);
    if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  xcb_destroy_window(conn, probe);
  xcb_flush(conn);
  return answered;
}

// How each desktop starts its manager on X11.
std::vector<std::string> ManagerCommand(XvfbFixture::WindowManager manager) {
  using WM = XvfbFixture::WindowManager;
  switch (manager) {
    case WM::Openbox:
      // The default configuration, whatever the user running the tests keeps in ~/.config/openbox.
      return {"openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml"};
    case WM::Xfwm4:
      return {"xfwm4", "--sm-client-disable"};
    case WM::Mutter:
      return {"mutter", "--x11", "--replace", "--sm-disable"};
    case WM::Icewm:
      return {"icewm"};
    case WM::Fluxbox:
      return {"fluxbox"};
    case WM::Kwin:
      return {"kwin_x11", "--replace"};
    case WM::ExamSession: {
      const char* source = std::getenv("TAVRO_SOURCE_DIR");
      return {"openbox", "--sm-disable", "--config-file",
              std::string(source ? source : ".") + "/packaging/exam-session-openbox.xml"};
    }
    case WM::None:
      break;
  }
  return {};
}

}  // namespace

std::string XvfbFixture::Name(WindowManager manager) {
  switch (manager) {
    case WindowManager::Openbox:
      return "openbox";
    case WindowManager::Xfwm4:
      return "xfwm4";
    case WindowManager::Mutter:
      return "mutter";
    case WindowManager::Icewm:
      return "icewm";
    case WindowManager::Fluxbox:
      return "fluxbox";
    case WindowManager::Kwin:
      return "kwin";
    case WindowManager::ExamSession:
      return "exam_session";
    case WindowManager::None:
      break;
  }
  return "none";
}

std::string XvfbFixture::Binary(WindowManager manager) {
  std::vector<std::string> command = ManagerCommand(manager);
  return command.empty() ? "" : command[0];
}

bool XvfbFixture::Installed(WindowManager manager) {
  std::string binary = Binary(manager);
  return !binary.empty() && !FindInPath(binary).empty();
}

XvfbFixture::XvfbFixture(const std::string& screen, WindowManager windowManager) {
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
  pid_t pid = SpawnTiedChild(
      {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", screen, "-noreset"});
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
  if (windowManager != WindowManager::None) StartWindowManager(windowManager);
}

bool XvfbFixture::StartWindowManager() { return StartWindowManager(manager_, managerEnvironment_); }

bool XvfbFixture::StartWindowManager(WindowManager manager, const std::vector<std::string>& environment) {
  if (windowManagerPid_ > 0) return true;
  manager_ = manager;
  managerEnvironment_ = environment;
  const std::string name = Name(manager);
  if (display_.empty()) return false;
  xcb_connection_t* conn = xcb_connect(display_.c_str(), nullptr);
  if (xcb_connection_has_error(conn)) {
    xcb_disconnect(conn);
    error_ = "cannot connect to " + display_;
    return false;
  }
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
  xcb_atom_t check = Atom(conn, "_NET_SUPPORTING_WM_CHECK");
  windowManagerPid_ = ManagerCommand(manager).empty() ? -1 : SpawnTiedChild(ManagerCommand(manager), environment);
  bool managing = false;
  if (windowManagerPid_ < 0) {
    error_ = "cannot start " + name;
  } else {
    // mutter and xfwm4 take a few seconds on a loaded machine (GSettings, xfconfd on the bus).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(managing = WindowManagerManages(conn, root, check) && WindowManagerAnswers(conn, root, deadline))) {
      int status = 0;
      if (::waitpid(windowManagerPid_, &status, WNOHANG) == windowManagerPid_) {
        windowManagerPid_ = -1;
        error_ = name + " exited before it managed the screen";
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        error_ = name + " did not manage the screen within 20 s";
        StopChild(&windowManagerPid_);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  xcb_disconnect(conn);
  if (managing) error_.clear();
  return managing;
}

void XvfbFixture::StopWindowManager() {
  if (windowManagerPid_ <= 0) return;
  StopChild(&windowManagerPid_);
  // The server frees the window manager's grabs and windows when it notices the closed
  // connection, a moment after the process is gone: wait for its check window to go.
  xcb_connection_t* conn = xcb_connect(display_.c_str(), nullptr);
  if (!xcb_connection_has_error(conn)) {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
    xcb_atom_t check = Atom(conn, "_NET_SUPPORTING_WM_CHECK");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (WindowManagerManages(conn, root, check) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  xcb_disconnect(conn);
}

XvfbFixture::~XvfbFixture() {
  StopWindowManager();
  StopChild(&pid_);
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
