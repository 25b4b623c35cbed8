#pragma once
// A private X server for tests that need real X11 behaviour (grabs, docks, window titles).
//
// Starts "Xvfb -displayfd N -nolisten tcp": the server picks a free display number itself and
// writes it once it accepts connections, so parallel tests never collide and nothing polls. The
// fixture sets DISPLAY for the test process (and the programs it starts) and restores it, and
// stops the server, when it is destroyed.
//
// With WindowManager::Openbox the fixture also starts Debian's openbox with its default
// configuration (/etc/xdg/openbox/rc.xml, no session manager) on that display and waits until it
// manages the screen: the root's _NET_SUPPORTING_WM_CHECK names a window whose own
// _NET_SUPPORTING_WM_CHECK names itself (EWMH) and openbox has framed a probe window (it does so
// only from its event loop, after its start-up), so windows mapped afterwards are managed and openbox holds its default
// key bindings (Alt+Tab, Alt+F4, Ctrl+Alt+arrows, ...) as passive grabs, as on a candidate's desktop. It is stopped
// before the server. ok() is false when it could not start or never managed (error() says which).
// StartWindowManager/StopWindowManager let a test run without one for a while.
//
// The other managers a candidate's desktop may run are started the same way, each as its desktop
// starts it on X11 (Debian's packages, their default configuration read from the HOME and
// XDG_CONFIG_HOME the caller gives): xfwm4 (Xfce; it reads its settings through xfconfd, which
// the session bus starts on demand, and never manages the screen without a bus), mutter --x11
// (GNOME on Xorg, a compositing manager), icewm and fluxbox (each with its own taskbar or
// toolbar), kwin_x11 (KDE; not installed by scripts/install-deps.sh, see make escape-matrix).
#include <string>
#include <vector>

namespace testsupport {

class XvfbFixture {
 public:
  // ExamSession: openbox with the exam session's own configuration (packaging/, found through
  // TAVRO_SOURCE_DIR), as tavro-exam-session starts it.
  enum class WindowManager { None, Openbox, Xfwm4, Mutter, Icewm, Fluxbox, Kwin, ExamSession };
  // "openbox", "xfwm4", ... (the program's name); the program it runs; whether it is installed.
  static std::string Name(WindowManager manager);
  static std::string Binary(WindowManager manager);
  static bool Installed(WindowManager manager);

  explicit XvfbFixture(const std::string& screen = "1280x800x24", WindowManager windowManager = WindowManager::None);
  explicit XvfbFixture(WindowManager windowManager) : XvfbFixture("1280x800x24", windowManager) {}
  ~XvfbFixture();
  XvfbFixture(const XvfbFixture&) = delete;
  XvfbFixture& operator=(const XvfbFixture&) = delete;

  bool ok() const { return pid_ > 0 && !display_.empty() && error_.empty(); }
  // ":N"
  const std::string& display() const { return display_; }
  const std::string& error() const { return error_; }

  // Runs a program (looked up in PATH, no shell) with this display and waits for it; returns
  // its exit status, or -1 when it could not be started. stdout goes to *output when given.
  // Starts the window manager (when not running; the one started last, else openbox) and waits
  // up to 20 s until it manages the screen. environment: "NAME=value" entries put over the test
  // process's own for it (HOME, a session bus).
  bool StartWindowManager();
  bool StartWindowManager(WindowManager manager, const std::vector<std::string>& environment = {});
  // Stops it (SIGTERM, then waits for it); windows it managed stay mapped.
  void StopWindowManager();
  bool windowManagerRunning() const { return windowManagerPid_ > 0; }
  // The window manager's process id, or -1.
  int windowManagerPid() const { return windowManagerPid_; }
  WindowManager windowManager() const { return manager_; }

  static int Run(const std::vector<std::string>& argv, std::string* output = nullptr);

 private:
  int pid_ = -1;
  int windowManagerPid_ = -1;
  WindowManager manager_ = WindowManager::Openbox;
  std::vector<std::string> managerEnvironment_;
  std::string display_;
  std::string error_;
  bool hadDisplay_ = false;
  std::string oldDisplay_;
};

}  // namespace testsupport
