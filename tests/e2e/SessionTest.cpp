// The desktop session the program runs in: the exam session's launcher started the way a display
// manager starts a session (DISPLAY set, nothing else running on the display, a fresh session bus
// from dbus-run-session), and a start in a Wayland session, which the lock-down cannot lock.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <filesystem>

#include "support/E2eFixture.h"
#include "support/XvfbFixture.h"

using testsupport::E2eFixture;
using testsupport::E2eOptions;
using testsupport::XvfbFixture;
using testsupport::XWindow;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
const std::vector<std::string> kDelivered = {"test-pinyin", "test-wubi"};

std::optional<XWindow> ExamWindow(E2eFixture& e2e) {
  for (const XWindow& w : e2e.ProgramWindows())
    if (w.x == 0 && w.y == 0 && w.width == kScreenWidth && w.height == kScreenHeight) return w;
  return std::nullopt;
}

std::string Output(const std::vector<std::string>& argv, int* status = nullptr) {
  std::string out;
  int rc = XvfbFixture::Run(argv, &out);
  if (status) *status = rc;
  return out;
}

// What another client is told when it asks for the keyboard (XCB_GRAB_STATUS_*): AlreadyGrabbed
// while the program's lock holds it. A granted grab is given back at once.
int KeyboardGrabStatus(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  int status = -1;
  if (!xcb_connection_has_error(c)) {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 1, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    status = reply ? reply->status : -1;
    std::free(reply);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
  }
  xcb_disconnect(c);
  return status;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

// The session: openbox with the program's configuration (no bindings: the program's hook gets
// every grab it asks for, which openbox's default configuration refuses some 80 of), one
// desktop, the client locked full screen; no XDG autostart entry runs; Ctrl+Q ends the client
// and with it the session: the launcher returns and the window manager is gone.
TEST(ExamSession, TheLauncherRunsTheClientLockedAndEndsWithIt) {
  E2eOptions options;
  options.windowManager = XvfbFixture::WindowManager::None;
  options.panel = false;
  E2eFixture e2e(options);
  ASSERT_TRUE(e2e.ok()) << e2e.error();
  const std::string install = e2e.InstallDir();
  for (const char* file : {"tavro-exam-session", "exam-session-openbox.xml"})
    fs::copy_file(testsupport::BinDir() + file, install + file, fs::copy_options::overwrite_existing);
  // A desktop's autostart entry: a session that ran the XDG autostart would run it.
  const std::string marker = e2e.ConfigHome() + "/autostart-ran";
  fs::create_directories(e2e.ConfigHome() + "/autostart");
  testsupport::WriteFile(e2e.ConfigHome() + "/autostart/tavro-test-marker.desktop",
                         "[Desktop Entry]\nType=Application\nName=marker\nExec=/usr/bin/touch " + marker + "\n");

  ASSERT_TRUE(e2e.PageLogin());
  ASSERT_TRUE(e2e.StartProgram({"dbus-run-session", "--", install + "tavro-exam-session"})) << e2e.error();
  ASSERT_TRUE(e2e.WaitPageResult("loaded", "main", 60s)) << e2e.LastWait() << "\n" << e2e.ProgramOutput();
  ASSERT_TRUE(e2e.WaitUntil(
      "the exam window full screen", [&] { return ExamWindow(e2e).has_value(); }, 10s))
      << e2e.LastWait();
  EXPECT_TRUE(e2e.WaitUntil(
      "the keyboard held by the program",
      [&] { return KeyboardGrabStatus(e2e.display()) == XCB_GRAB_STATUS_ALREADY_GRABBED; }, 5s))
      << e2e.LastWait();
  // The exam goes on as on any desktop: the proctor's channel comes up after the page's login.
  EXPECT_TRUE(e2e.WaitUntil(
      "the IM login", [&] { return !e2e.ImSession().empty(); }, 30s))
      << e2e.LastWait();
  e2e.Screenshot("exam-session");

  EXPECT_NE(Output({"wmctrl", "-m"}).find("Name: Openbox"), std::string::npos);
  EXPECT_NE(Output({"xprop", "-root", "_OB_CONFIG_FILE"}).find(install + "exam-session-openbox.xml"),
            std::string::npos);
  EXPECT_NE(Output({"xprop", "-root", "_NET_NUMBER_OF_DESKTOPS"}).find("= 1"), std::string::npos);
  const std::string hook = e2e.ProgramLog("hook.txt");
  EXPECT_EQ(hook.find("按键组合已被其他程序占用"), std::string::npos) << hook;
  EXPECT_EQ(hook.find("初始化钩子失败"), std::string::npos) << hook;
  EXPECT_NE(hook.find("HoldWindowLock"), std::string::npos) << hook;
  EXPECT_FALSE(fs::exists(marker)) << "an XDG autostart entry ran in the exam session";

  ASSERT_TRUE(e2e.Click(kScreenWidth / 2, kScreenHeight - 120));  // into the page
  ASSERT_TRUE(e2e.Keys("ctrl+q"));
  int status = -1;
  ASSERT_TRUE(e2e.WaitProgramExit(30s, &status)) << e2e.LastWait() << "\n" << e2e.ProgramOutput();
  EXPECT_EQ(status, 0) << e2e.ProgramOutput();
  int wmctrl = 0;
  Output({"wmctrl", "-m"}, &wmctrl);
  EXPECT_NE(wmctrl, 0) << "the window manager outlived the session";
  EXPECT_NE(e2e.ProgramOutput().find("tavro-exam-session: the client ended (exit status 0)"), std::string::npos)
      << e2e.ProgramOutput();
  EXPECT_FALSE(fs::exists(marker));
}

// In a Wayland session the start stops before anything of the desktop changes: one prompt, no
// check window, no exam window, the panel and the input methods as they were, exit status 1.
TEST(ExamSession, AWaylandSessionStopsTheStartWithOnePrompt) {
  E2eOptions options;
  options.environment = {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}};
  options.settings = {{"start", "environment_check", "1"}};
  options.compositor = true;  // the prompt is translucent: the picture shows it as on a desktop
  E2eFixture e2e(options);
  ASSERT_TRUE(e2e.ok()) << e2e.error();
  const std::vector<long> freeArea = e2e.WorkArea();
  ASSERT_TRUE(e2e.StartProgram()) << e2e.error();
  std::vector<XWindow> windows;
  ASSERT_TRUE(e2e.WaitUntil(
      "the prompt", [&] { return !(windows = e2e.ProgramWindows()).empty(); }, 30s))
      << e2e.LastWait() << "\n"
      << e2e.ProgramOutput();
  e2e.Screenshot("wayland-prompt");
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_NE(e2e.ProgramLog("hook.txt").find("evidence:[XDG_SESSION_TYPE=wayland]"), std::string::npos)
      << e2e.ProgramLog("hook.txt");
  EXPECT_TRUE(e2e.PanelVisible());
  EXPECT_EQ(e2e.WorkArea(), freeArea);
  EXPECT_EQ(Sorted(e2e.EnabledInputMethods()), Sorted(kDelivered));

  // "立即退出", the prompt's one button (HintUI.xml: a 440×240 card in the middle of the window,
  // the button centred 22 pixels above its bottom).
  const XWindow& prompt = windows.front();
  ASSERT_TRUE(e2e.Click(prompt.x + prompt.width / 2, prompt.y + (prompt.height - 240) / 2 + 199));
  int status = -1;
  ASSERT_TRUE(e2e.WaitProgramExit(20s, &status)) << e2e.LastWait();
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(e2e.sim().Events("/cflogin/kskhdunit").empty());  // no start window ever asked
  EXPECT_TRUE(e2e.PanelVisible());
}
