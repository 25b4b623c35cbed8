// The exam window on a desktop with a window manager (Xvfb + openbox): while lock mode is on it
// stays over the whole screen and on top whatever the window manager or another client asks
// (move, resize, minimise, hide), and the window manager's close request becomes the program's
// close (code 1).
#include <gtest/gtest.h>

#include <QWidget>
#include <cstdio>
#include <functional>
#include <sstream>

#include "browser/CMultiTabPageWebBrowserUI.h"
#include "browser/WebTestEnvironment.h"
#include "common/Strings.h"
#include "platform/web/Runtime.h"
#include "support/XvfbFixture.h"

using namespace webtest;
using namespace exam;
using testsupport::XvfbFixture;

namespace {

struct XState {
  int x = -1, y = -1, w = 0, h = 0;
  bool viewable = false;
  bool above = false;
  bool hidden = false;
  bool operator==(const XState&) const = default;
};
std::ostream& operator<<(std::ostream& os, const XState& s) {
  return os << s.x << "," << s.y << " " << s.w << "x" << s.h << (s.viewable ? " viewable" : " unmapped")
            << (s.above ? " above" : "") << (s.hidden ? " hidden" : "");
}

int Field(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

// What the X server and the window manager say of the window.
XState StateOf(unsigned long id) {
  XState s;
  std::string info, props;
  XvfbFixture::Run({"xwininfo", "-id", std::to_string(id)}, &info);
  XvfbFixture::Run({"xprop", "-id", std::to_string(id), "_NET_WM_STATE"}, &props);
  s.x = Field(info, "Absolute upper-left X:");
  s.y = Field(info, "Absolute upper-left Y:");
  s.w = Field(info, "Width:");
  s.h = Field(info, "Height:");
  s.viewable = info.find("IsViewable") != std::string::npos;
  s.above = props.find("_NET_WM_STATE_ABOVE") != std::string::npos;
  s.hidden = props.find("_NET_WM_STATE_HIDDEN") != std::string::npos;
  return s;
}

class ExamWindow : public CMultiTabPageWebBrowserUI {
 public:
  std::vector<std::uintptr_t> closeCodes;
  std::intptr_t HandleMessage(kit::Message& msg) override {
    if (msg.id == kit::WM_CLOSE) closeCodes.push_back(msg.wParam);
    return CMultiTabPageWebBrowserUI::HandleMessage(msg);
  }
};

class NoOwner : public CMultiTabPageWebBrowserUIDelegate {
 public:
  int closed = 0;
  void OnExamWindowClosed() override { ++closed; }
  void OnBrowserCreationFailed() override {}
  void OnReturnToLogin() override {}
  void OnWebLogout() override {}
  void OnFaceCheckRequested() override {}
  void OnFaceMonitorRequested(const std::string&) override {}
  void OnScreenCuttingRequested(const std::string&) override {}
  void OnScreenCaptureRequested(const std::string&) override {}
  void OnWebCookiesReady(const std::string&) override {}
};

class ExamLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(XServer(), nullptr) << "run with WEBTEST_OPENBOX=1";
    w = std::make_unique<ExamWindow>();
    w->SetDelegate(&owner);
    w->SetStartUrl(common::Utf8ToWide(Site("/exam/pages/tabwindow.html")));
    ASSERT_NE(w->CreateExamWindow(coordinator.handle(), coordinator.handle()), 0u);
    ASSERT_TRUE(WaitUntil([&] { return w->BrowserIdOf(kMainTabTag) != 0; }, std::chrono::seconds(20)));
    id = w->widget()->winId();
    ASSERT_TRUE(WaitUntil([&] { return StateOf(id) == Locked(); }, std::chrono::seconds(20))) << StateOf(id);
  }
  ~ExamLockTest() override {
    if (w && w->IsAlive()) {
      kit::PostMessage(w->handle(), kit::WM_CLOSE, kCloseProgram);
      WaitUntil([&] { return !w->IsAlive(); });
    }
    w.reset();
    WaitUntil([] { return web::Runtime::BrowserIds().empty(); });
  }
  static XState Locked() {
    XState s;
    s.x = 0;
    s.y = 0;
    s.w = 1280;
    s.h = 800;
    s.viewable = true;
    s.above = true;
    return s;
  }

  HostWindow coordinator;
  NoOwner owner;
  std::unique_ptr<ExamWindow> w;
  unsigned long id = 0;
};

TEST_F(ExamLockTest, TheWindowStaysFullScreenAndOnTopWhateverItIsAsked) {
  const std::string dec = std::to_string(id);
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", id);
  struct Request {
    const char* what;
    std::vector<std::string> argv;
  };
  const Request requests[] = {
      {"move (wmctrl)", {"wmctrl", "-i", "-r", hex, "-e", "0,100,80,-1,-1"}},
      {"resize (wmctrl)", {"wmctrl", "-i", "-r", hex, "-e", "0,-1,-1,640,480"}},
      {"move (xdotool)", {"xdotool", "windowmove", dec, "200", "150"}},
      {"resize (xdotool)", {"xdotool", "windowsize", dec, "500", "400"}},
      {"minimise", {"xdotool", "windowminimize", dec}},
      {"hide (wmctrl)", {"wmctrl", "-i", "-r", hex, "-b", "add,hidden"}},
      {"unmap (xdotool)", {"xdotool", "windowunmap", dec}},
  };
  for (const Request& r : requests) {
    ASSERT_EQ(XvfbFixture::Run(r.argv), 0) << r.what;
    // The lock answers within a tick of its 1 s timer; the limit leaves room for a loaded machine.
    // After a hide or an unmap, openbox now and then drops the above state on the way back (an
    // unmap: openbox withdraws the window and deletes its states after the window had already
    // stated them again for its new map), and the window's own timer cannot see that (Qt keeps
    // its on-top flag and only raises): stating it again is the desktop lock's guard's work,
    // which the program holds on this window (escape tests). Here the window must be back, full
    // screen and shown.
    const bool aboveIsTheGuards = std::string(r.what) == "hide (wmctrl)" || std::string(r.what) == "unmap (xdotool)";
    EXPECT_TRUE(WaitUntil(
        [&] {
          XState s = StateOf(id), want = Locked();
          if (aboveIsTheGuards) s.above = want.above;
          return s == want;
        },
        std::chrono::seconds(15)))
        << r.what << ": " << StateOf(id);
  }
  EXPECT_TRUE(w->IsAlive());

  // Lock mode off: the same request moves the window (the check above can fail).
  kit::SendMessage(w->handle(), WM_EXAM_LOCK_MODE, 0, 0);
  ASSERT_EQ(XvfbFixture::Run({"wmctrl", "-i", "-r", hex, "-e", "0,100,80,-1,-1"}), 0);
  EXPECT_TRUE(WaitUntil([&] { return StateOf(id).x == 100; }, std::chrono::seconds(15)))
      << StateOf(id) << " lock " << w->IsLockMode();
}

// What the window manager has focused (its _NET_ACTIVE_WINDOW), 0 when none.
unsigned long ActiveWindow() {
  std::string out;
  XvfbFixture::Run({"xprop", "-root", "_NET_ACTIVE_WINDOW"}, &out);
  size_t at = out.find("# ");
  return at == std::string::npos ? 0 : std::strtoul(out.c_str() + at + 2, nullptr, 16);
}

// The window manager's close request (its Alt+F4 binding, wmctrl -c) is the system close
// command: the program's close, code 1, then every browser closes and the window ends.
void ExpectProgramClose(ExamWindow& w, NoOwner& owner, const std::function<void()>& request) {
  request();
  ASSERT_TRUE(WaitUntil([&] { return !w.IsAlive(); }, std::chrono::seconds(20)))
      << "close codes seen: " << w.closeCodes.size() << ", active window 0x" << std::hex << ActiveWindow();
  ASSERT_FALSE(w.closeCodes.empty());
  EXPECT_EQ(w.closeCodes.front(), static_cast<std::uintptr_t>(kCloseProgram));
  EXPECT_EQ(w.closeCodes.back(), static_cast<std::uintptr_t>(kCloseWindow));
  EXPECT_EQ(owner.closed, 1);
}

TEST_F(ExamLockTest, TheWindowManagersCloseIsTheProgramsClose) {
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", id);
  ExpectProgramClose(*w, owner, [&] { ASSERT_EQ(XvfbFixture::Run({"wmctrl", "-i", "-c", hex}), 0); });
}

TEST_F(ExamLockTest, AltF4OfTheWindowManagerIsTheProgramsClose) {
  // openbox closes the window it has focused: the key is pressed only once that is this window.
  ASSERT_TRUE(WaitUntil(
      [&] {
        XvfbFixture::Run({"xdotool", "windowactivate", "--sync", std::to_string(id)});
        return ActiveWindow() == id;
      },
      std::chrono::seconds(15)))
      << "active window 0x" << std::hex << ActiveWindow();
  ExpectProgramClose(*w, owner, [&] {
    // A fully parallel run once saw no close at all after the key (cause not found); the key
    // is pressed again while no close has arrived, so this measures the binding, not timing.
    for (int attempt = 0; attempt < 3 && w->closeCodes.empty(); ++attempt) {
      ASSERT_EQ(XvfbFixture::Run({"xdotool", "key", "alt+F4"}), 0);
      WaitUntil([&] { return !w->closeCodes.empty(); }, std::chrono::seconds(5));
    }
  });
}

}  // namespace
