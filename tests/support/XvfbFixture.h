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
// only from its event loop, after its start-up), so windows mapped afterwards are managed and openbox holds its default key bindings (Alt+Tab, Alt+F4, Ctrl+Alt+arrows, ...) as passive grabs, as on a
// candidate's desktop. It is stopped before the server. ok() is false when it could not start or
// never managed (error() says which). StartWindowManager/StopWindowManager let a test run without
// one for a while.
#include <string>
#include <vector>

namespace testsupport {

class XvfbFixture {
 public:
  enum class WindowManager { None, Openbox };

  explicit XvfbFixture(const std::string& screen = "1280x800x24",
                       WindowManager windowManager = WindowManager::None);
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
  // Starts openbox (when not running) and waits up to 10 s until it manages the screen.
  bool StartWindowManager();
  // Stops it (SIGTERM, then waits for it); windows it managed stay mapped.
  void StopWindowManager();
  bool windowManagerRunning() const { return windowManagerPid_ > 0; }
  // The window manager's process id, or -1.
  int windowManagerPid() const { return windowManagerPid_; }

  static int Run(const std::vector<std::string>& argv, std::string* output = nullptr);

 private:
  int pid_ = -1;
  int windowManagerPid_ = -1;
  std::string display_;
  std::string error_;
  bool hadDisplay_ = false;
  std::string oldDisplay_;
};

}  // namespace testsupport
