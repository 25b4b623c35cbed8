// The keyboard check's probe against a real X server: under openbox (its default configuration,
// ~80 passive grabs of its own) the lock can be held; another client's active grab, a window
// manager that never answers, a Wayland session and a missing display each fail it with their
// reason; and the probe leaves no window and no grab behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "XTestClient.h"
#include "platform/desktop/KeyboardLockProbe.h"
#include "support/TestSupport.h"
#include "support/XvfbFixture.h"

using desktop::KeyboardLockVerdict;
using desktop::ProbeKeyboardLock;
using testsupport::XvfbFixture;
using namespace std::chrono_literals;

namespace {

// Whether any top-level window (or one a level below, in a frame) carries the probe's title.
bool ProbeWindowLeft() {
  std::string tree;
  XvfbFixture::Run({"xwininfo", "-root", "-tree"}, &tree);
  return tree.find("keyboard check") != std::string::npos;
}

// Sets an environment variable for the scope of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) ::setenv(name_.c_str(), old_.c_str(), 1);
    else ::unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

class KeyboardLockProbeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new XvfbFixture(XvfbFixture::WindowManager::Openbox); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->ok()) << server_->error();
    if (!server_->windowManagerRunning()) {
      ASSERT_TRUE(server_->StartWindowManager()) << server_->error();
    }
  }
  static XvfbFixture* server_;
  // Neither variable of a Wayland session leaks in from the machine running the tests.
  ScopedEnv sessionType_{"XDG_SESSION_TYPE", "x11"};
  ScopedEnv waylandDisplay_{"WAYLAND_DISPLAY", nullptr};
};
XvfbFixture* KeyboardLockProbeTest::server_ = nullptr;

TEST_F(KeyboardLockProbeTest, HeldUnderOpenboxAndNothingIsLeftBehind) {
  // openbox holds its bindings as passive grabs: the old question (every root grab free) said no.
  XTestClient wmCheck;
  ASSERT_FALSE(wmCheck.GrabKey(0xff09, XCB_MOD_MASK_1)) << "openbox should hold Alt+Tab";

  KeyboardLockVerdict v = ProbeKeyboardLock();
  EXPECT_TRUE(v.holds) << v.reason;
  EXPECT_EQ(v.windowManager, "Openbox");
  EXPECT_NE(v.reason.find("answered _NET_WM_STATE"), std::string::npos) << v.reason;
  EXPECT_LT(v.milliseconds, 1000) << v.reason;

  // Gone: its window, and its grab (another client gets the keyboard at once).
  EXPECT_FALSE(ProbeWindowLeft());
  XTestClient other;
  other.CreateWindow(10, 10, 50, 50);
  EXPECT_EQ(other.GrabKeyboard(), XCB_GRAB_STATUS_SUCCESS);
}

// A session bus of the test's own (xfwm4 reads its settings through xfconfd, which the bus
// starts): its services' output goes nowhere, so none of them holds the test's output open after
// the test, and they end with the bus.
class PrivateBus {
 public:
  PrivateBus() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::dup2(fds[1], 3);
      ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3", nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    char buf[512];
    ssize_t n = pid_ > 0 ? ::read(fds[0], buf, sizeof buf - 1) : -1;
    ::close(fds[0]);
    if (n > 0) address_.assign(buf, static_cast<size_t>(n));
    while (!address_.empty() && address_.back() == '\n') address_.pop_back();
  }
  ~PrivateBus() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// The desktops candidates have, each as its desktop starts it (XvfbFixture.h); a manager that is
// not installed is named and left out.
TEST_F(KeyboardLockProbeTest, HeldUnderTheOtherWindowManagers) {
  using WM = XvfbFixture::WindowManager;
  testsupport::TempDir home;
  PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  const std::vector<std::string> environment = {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.File("config"),
                                                "DBUS_SESSION_BUS_ADDRESS=" + bus.address()};
  for (WM manager : {WM::Xfwm4, WM::Mutter, WM::Icewm, WM::Fluxbox, WM::Kwin}) {
    SCOPED_TRACE(XvfbFixture::Name(manager));
    if (!XvfbFixture::Installed(manager)) {
      std::printf("[ SKIPPED  ] %s is not installed\n", XvfbFixture::Name(manager).c_str());
      continue;
    }
    server_->StopWindowManager();
    ASSERT_TRUE(server_->StartWindowManager(manager, environment)) << server_->error();
    KeyboardLockVerdict v = ProbeKeyboardLock();
    EXPECT_TRUE(v.holds) << v.reason;
    EXPECT_FALSE(v.windowManager.empty());
    EXPECT_NE(v.reason.find("answered _NET_WM_STATE"), std::string::npos) << v.reason;
    EXPECT_FALSE(ProbeWindowLeft());
  }
  server_->StopWindowManager();
  ASSERT_TRUE(server_->StartWindowManager(WM::Openbox)) << server_->error();
}

TEST_F(KeyboardLockProbeTest, AnotherClientsActiveGrabFailsIt) {
  XTestClient holder;
  holder.CreateWindow(10, 10, 50, 50);
  ASSERT_EQ(holder.GrabKeyboard(), XCB_GRAB_STATUS_SUCCESS);

  KeyboardLockVerdict v = ProbeKeyboardLock();
  EXPECT_FALSE(v.holds);
  EXPECT_NE(v.reason.find("held by another client (AlreadyGrabbed)"), std::string::npos) << v.reason;
  EXPECT_FALSE(ProbeWindowLeft());
}

// Without a window manager the guard does the window manager's part itself: the grab decides.
// A window manager that announces itself (EWMH check window) but never answers fails it.
TEST_F(KeyboardLockProbeTest, WithoutAWindowManagerTheGrabDecidesAnUnansweringOneFails) {
  server_->StopWindowManager();
  KeyboardLockVerdict none = ProbeKeyboardLock();
  EXPECT_TRUE(none.holds) << none.reason;
  EXPECT_NE(none.reason.find("no window manager"), std::string::npos) << none.reason;

  XTestClient silent;
  silent.CreateWindow(0, 0, 1, 1, false);
  const xcb_atom_t check = silent.Atom("_NET_SUPPORTING_WM_CHECK");
  const xcb_window_t w = silent.window();
  xcb_change_property(silent.conn(), XCB_PROP_MODE_REPLACE, w, check, XCB_ATOM_WINDOW, 32, 1, &w);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(silent.conn())).data;
  xcb_change_property(silent.conn(), XCB_PROP_MODE_REPLACE, screen->root, check, XCB_ATOM_WINDOW, 32, 1, &w);
  silent.SetTitle("silent-wm");
  KeyboardLockVerdict v = ProbeKeyboardLock(400ms);
  EXPECT_FALSE(v.holds);
  EXPECT_EQ(v.windowManager, "silent-wm");
  EXPECT_NE(v.reason.find("did not answer _NET_WM_STATE"), std::string::npos) << v.reason;
  xcb_delete_property(silent.conn(), screen->root, check);
  silent.Sync();
  EXPECT_FALSE(ProbeWindowLeft());
}

TEST_F(KeyboardLockProbeTest, WaylandSessionsAndNoDisplayFail) {
  struct Case {
    const char* variable;
    const char* value;
    const char* reason;
  } cases[] = {
      {"XDG_SESSION_TYPE", "wayland", "Wayland session (XDG_SESSION_TYPE=wayland)"},
      {"WAYLAND_DISPLAY", "wayland-0", "Wayland session (WAYLAND_DISPLAY=wayland-0)"},
      {"DISPLAY", nullptr, "no X display"},
  };
  for (const Case& c : cases) {
    ScopedEnv env(c.variable, c.value);
    KeyboardLockVerdict v = ProbeKeyboardLock();
    EXPECT_FALSE(v.holds) << c.variable;
    EXPECT_EQ(v.reason.rfind(c.reason, 0), 0u) << v.reason;
  }
}

}  // namespace
