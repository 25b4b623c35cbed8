// The exam window's lock on a real window manager: Qt on its X11 platform on a private Xvfb with
// openbox (default bindings), a plain full-screen Qt window locked through the X11 desktop, and
// escape attempts sent as a candidate would (XTEST keys, wmctrl / xdotool requests, another
// program's window). What must hold is read back from the X server on a connection of the test.
//
// Own main: the server and openbox must run before the Qt application connects.
#include <gtest/gtest.h>

#include <sstream>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "XTestClient.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "platform/desktop/X11Desktop.h"
#include "platform/desktop/XConnection.h"
#include "support/TestSupport.h"
#include "support/XvfbFixture.h"

using namespace desktop;
using testsupport::WaitFor;
using testsupport::XvfbFixture;

namespace {

XvfbFixture* g_server = nullptr;

// The exam window stand-in: full screen, on top, counts the keys that reach it.
class ExamWindow : public QWidget {
 public:
  ExamWindow() {
    setWindowTitle("exam");
    setWindowFlag(Qt::WindowStaysOnTopHint);
  }
  std::vector<int> keys;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // Modifier presses reach the window even where the combination they start is swallowed.
    int k = e->key();
    if (k != Qt::Key_Shift && k != Qt::Key_Control && k != Qt::Key_Alt && k != Qt::Key_Meta && k != Qt::Key_Super_L &&
        k != Qt::Key_Super_R && k != Qt::Key_AltGr) {
      keys.push_back(k);
    }
  }
};

// What the server says, read on a connection of the test.
struct Observed {
  bool viewable = false;
  bool fullScreen = false;
  bool topMost = false;  // no viewable window of another client above it
  uint32_t active = 0;
  uint32_t currentDesktop = 0;
  uint32_t showingDesktop = 0;
  std::string Describe() const {
    return "viewable=" + std::to_string(viewable) + " fullScreen=" + std::to_string(fullScreen) +
           " topMost=" + std::to_string(topMost) + " active=" + std::to_string(active) +
           " desktop=" + std::to_string(currentDesktop) + " showing=" + std::to_string(showingDesktop);
  }
};

class WindowLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_server && g_server->ok()) << (g_server ? g_server->error() : "no server");
    common::SetExeDirForTesting(dir_.wpath());
    common::Settings::Instance().LoadFrom(L"");
    x_ = XConnection::Open();
    ASSERT_TRUE(x_);
    // Another program's window, under the exam window: what Alt+Tab would switch to.
    other_.CreateWindow(100, 100, 300, 200);
    other_.SetTitle("other program");
    ASSERT_TRUE(WaitFor([&] { return Managed(other_.window()); }));
    exam_.showFullScreen();
    ASSERT_TRUE(WaitFor([&] { return exam_.isActiveWindow(); })) << "exam window never active";
    desktop_.EnableKeyboardHook(true);
    desktop_.SetKeyObserver([this](const HookedKey& k) { hooked_.push_back(k); });
    desktop_.SetLockMeasureObserver([](const std::string& m) {
      if (std::getenv("LOCK_DEBUG")) std::fprintf(stderr, "measure %s\n", m.c_str());
    });
    ASSERT_TRUE(desktop_.HoldWindowLock(static_cast<WindowId>(exam_.winId())));
    ASSERT_TRUE(WaitFor([&] { return desktop_.KeyboardGrabbed(); })) << "grab never granted";
    ASSERT_TRUE(WaitFor([&] { return Holds(Observe()); })) << Observe().Describe();
  }
  void TearDown() override {
    desktop_.ReleaseWindowLock();
    desktop_.EnableKeyboardHook(false);
    desktop_.SetKeyObserver(nullptr);
    common::Settings::Instance().LoadFrom(L"");
    // Back to the first desktop, out of "show desktop", for the next test.
    XvfbFixture::Run({"wmctrl", "-k", "off"});
    XvfbFixture::Run({"wmctrl", "-s", "0"});
    common::SetExeDirForTesting(L"");
  }

  bool Managed(uint32_t w) { return !x_->GetCardinals(w, x_->Atom("WM_STATE"), x_->Atom("WM_STATE")).empty(); }
  uint32_t Root(const char* p) {
    std::vector<uint32_t> v = x_->GetCardinals(x_->root(), x_->Atom(p), XCB_ATOM_ANY);
    return v.empty() ? 0 : v[0];
  }
  uint32_t Exam() { return static_cast<uint32_t>(exam_.winId()); }

  Observed Observe() {
    Observed o;
    uint32_t exam = Exam();
    o.viewable = x_->IsViewable(exam);
    int gx, gy, gw, gh;
    o.fullScreen = x_->GetRootGeometry(exam, &gx, &gy, &gw, &gh) && gx == 0 && gy == 0 && gw == x_->screenWidth() &&
                   gh == x_->screenHeight();
    o.active = Root("_NET_ACTIVE_WINDOW");
    o.currentDesktop = Root("_NET_CURRENT_DESKTOP");
    o.showingDesktop = Root("_NET_SHOWING_DESKTOP");
    // The exam's frame and every viewable root child above it.
    uint32_t frame = exam;
    for (uint32_t top : x_->Children(x_->root())) {
      for (uint32_t child : x_->Children(top)) {
        if (child == exam) frame = top;
      }
    }
    std::vector<uint32_t> tops = x_->Children(x_->root());
    o.topMost = false;
    for (size_t i = 0; i < tops.size(); ++i) {
      if (tops[i] != frame) continue;
      o.topMost = true;
      for (size_t j = i + 1; j < tops.size(); ++j) {
        bool ours = false;
        for (uint32_t child : x_->Children(tops[j])) ours = ours || child == promptWindow_;
        // A window wholly off the screen (openbox's check window at -100,-100) covers nothing.
        int tx = 0, ty = 0, tw = 0, th = 0;
        bool onScreen = x_->GetRootGeometry(tops[j], &tx, &ty, &tw, &th) && tx + tw > 0 && ty + th > 0 &&
                        tx < x_->screenWidth() && ty < x_->screenHeight();
        if (x_->IsViewable(tops[j]) && !ours && onScreen) o.topMost = false;
      }
    }
    return o;
  }
  bool Holds(const Observed& o) {
    return o.viewable && o.fullScreen && o.topMost && o.active == Exam() && o.currentDesktop == 0 &&
           o.showingDesktop == 0;
  }

  // Sends keys, then a plain "a" as a marker: once the exam window has the marker, every key
  // before it has been delivered (or acted on by the window manager).
  void Type(const std::vector<std::string>& keys) {
    for (const std::string& k : keys) ASSERT_EQ(XvfbFixture::Run({"xdotool", "key", k}), 0) << k;
    ASSERT_TRUE(MarkerArrives()) << "the marker key never reached the exam window";
  }
  bool MarkerArrives() {
    size_t before = exam_.keys.size();
    if (XvfbFixture::Run({"xdotool", "key", "a"}) != 0) return false;
    return WaitFor(
        [&] {
          for (size_t i = before; i < exam_.keys.size(); ++i) {
            if (exam_.keys[i] == Qt::Key_A) return true;
          }
          return false;
        },
        std::chrono::seconds(5));
  }

  testsupport::TempDir dir_;
  std::unique_ptr<XConnection> x_;
  XTestClient other_;
  ExamWindow exam_;
  X11Desktop desktop_;
  std::vector<HookedKey> hooked_;
  uint32_t promptWindow_ = 0;
};

// openbox's own message window (it says a command of a binding could not be run).
bool OpenboxMessageShown() {
  std::string clients;
  XvfbFixture::Run({"wmctrl", "-l"}, &clients);
  std::istringstream lines(clients);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() >= 8 && line.compare(line.size() - 8, 8, " Openbox") == 0) return true;
  }
  return false;
}

}  // namespace

// Each of openbox's default bindings: with the lock the window manager never acts on it (the
// exam window keeps focus, no desktop switch, no "show desktop", no close), and the in-process
// filter drops it at the exam window. The same keys without the lock reach openbox (last case).
TEST_F(WindowLockTest, WindowManagerBindingsNeverReachTheWindowManager) {
  struct Row {
    const char* keys;
    bool seen;  // false: the X server acts on it itself (console switch) and no client sees it
  };
  const Row rows[] = {
      {"alt+Tab", true},       {"alt+shift+Tab", true},  {"ctrl+alt+Tab", true},
      {"alt+Escape", true},    {"alt+F4", true},         {"alt+space", true},
      {"ctrl+alt+Left", true}, {"ctrl+alt+Right", true}, {"ctrl+alt+Up", true},
      {"ctrl+alt+Down", true}, {"super+d", true},        {"super+F2", true},
      {"super+1", true},       {"Print", true},          {"alt+Print", true},
      {"Escape", true},        {"super", true},          {"ctrl+alt+BackSpace", true},
      {"ctrl+alt+F1", false},  {"ctrl+alt+F8", false},
  };
  size_t markers = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keys);
    size_t hookedBefore = hooked_.size();
    Type({row.keys});
    ++markers;
    Observed o = Observe();
    EXPECT_TRUE(Holds(o)) << o.Describe();
    if (row.seen) {
      EXPECT_GT(hooked_.size(), hookedBefore) << "the filter never saw it";
    }
    EXPECT_TRUE(exam_.isVisible());
  }
  EXPECT_EQ(exam_.keys.size(), markers) << "only the markers reach the window";
}

// owner_events: the program's other windows still get their typed text while the exam window
// holds the grab; another program's focused window gets nothing and loses the focus.
TEST_F(WindowLockTest, OwnWindowsTypeAndOtherProgramsGetNothing) {
  QLineEdit prompt;
  prompt.setWindowFlag(Qt::WindowStaysOnTopHint);
  prompt.resize(300, 40);
  prompt.show();
  promptWindow_ = static_cast<uint32_t>(prompt.winId());
  // As a click would: asked again until the window manager has mapped it and gives it the focus.
  int tries = 0;
  ASSERT_TRUE(WaitFor([&] {
    if (tries++ % 40 == 0) prompt.activateWindow();
    return prompt.hasFocus() && prompt.isActiveWindow();
  }));
  ASSERT_EQ(XvfbFixture::Run({"xdotool", "type", "--delay", "20", "abc1"}), 0);
  EXPECT_TRUE(WaitFor([&] { return prompt.text() == "abc1"; })) << prompt.text().toStdString();
  EXPECT_TRUE(desktop_.KeyboardGrabbed());
  prompt.hide();
  promptWindow_ = 0;

  other_.Focus();  // another client takes the focus (no window manager request)
  ASSERT_EQ(XvfbFixture::Run({"xdotool", "key", "x"}), 0);
  EXPECT_TRUE(WaitFor([&] { return Holds(Observe()); })) << Observe().Describe();
  Type({});
  other_.Pump();
  EXPECT_TRUE(other_.keys().empty()) << "another program's window received keys";
}

// Escape attempts through the window manager and other clients: the window is back in place.
TEST_F(WindowLockTest, WindowDefendsItsPlace) {
  const std::string exam = std::to_string(Exam());
  const std::vector<std::vector<std::string>> attempts = {
      {"wmctrl", "-k", "on"},
      {"wmctrl", "-s", "1"},
      {"xdotool", "windowminimize", exam},
      {"xdotool", "windowmove", exam, "200", "150"},
      {"xdotool", "windowsize", exam, "400", "300"},
      {"xdotool", "windowunmap", exam},
      {"wmctrl", "-i", "-a", std::to_string(other_.window())},
      {"wmctrl", "-i", "-r", exam, "-b", "remove,fullscreen,above"},
      {"wmctrl", "-i", "-r", exam, "-t", "1"},
  };
  for (const std::vector<std::string>& attempt : attempts) {
    std::string name;
    for (const std::string& a : attempt) name += a + " ";
    SCOPED_TRACE(name);
    ASSERT_EQ(XvfbFixture::Run(attempt), 0);
    EXPECT_TRUE(WaitFor([&] { return Holds(Observe()); }, std::chrono::seconds(5))) << Observe().Describe();
    EXPECT_TRUE(WaitFor([&] { return desktop_.KeyboardGrabbed(); }, std::chrono::seconds(5)));
  }
  // A new window of another program, even one asking to stay above, ends below the exam window.
  XTestClient intruder;
  intruder.CreateWindow(0, 0, 640, 480, false);
  const uint32_t above = intruder.Atom("_NET_WM_STATE_ABOVE");
  xcb_change_property(intruder.conn(), XCB_PROP_MODE_REPLACE, intruder.window(), intruder.Atom("_NET_WM_STATE"),
                      XCB_ATOM_ATOM, 32, 1, &above);
  xcb_map_window(intruder.conn(), intruder.window());
  intruder.Sync();
  ASSERT_TRUE(WaitFor([&] { return Managed(intruder.window()); }));
  EXPECT_TRUE(WaitFor([&] { return Holds(Observe()); }, std::chrono::seconds(5))) << Observe().Describe();
  // And the grab came back after the unmap: keys are the program's again.
  ASSERT_TRUE(WaitFor([&] { return desktop_.KeyboardGrabbed(); }, std::chrono::seconds(5)));
  size_t hookedBefore = hooked_.size();
  Type({"alt+Tab"});
  EXPECT_GT(hooked_.size(), hookedBefore);
  // openbox may hand the new window the focus a moment after it was managed; the guard takes it
  // back on that event, so the window holds again shortly after, not necessarily at once.
  EXPECT_TRUE(WaitFor([&] { return Holds(Observe()); }, std::chrono::seconds(5))) << Observe().Describe();
}

// Switched off (the float button): the window manager has its keys back and the window may go.
TEST_F(WindowLockTest, ReleasedLockGivesTheDesktopBack) {
  desktop_.ReleaseWindowLock();
  desktop_.EnableKeyboardHook(false);
  EXPECT_FALSE(desktop_.KeyboardGrabbed());
  ASSERT_EQ(XvfbFixture::Run({"xdotool", "key", "ctrl+alt+Right"}), 0);
  EXPECT_TRUE(WaitFor([&] { return Root("_NET_CURRENT_DESKTOP") == 1; }, std::chrono::seconds(5)))
      << "openbox never switched the desktop";
  ASSERT_EQ(XvfbFixture::Run({"wmctrl", "-s", "0"}), 0);
  ASSERT_TRUE(WaitFor([&] { return Root("_NET_CURRENT_DESKTOP") == 0 && x_->IsViewable(Exam()); }));
  ASSERT_EQ(XvfbFixture::Run({"xdotool", "windowminimize", std::to_string(Exam())}), 0);
  auto iconic = [&] {
    std::vector<uint32_t> state = x_->GetCardinals(Exam(), x_->Atom("WM_STATE"), x_->Atom("WM_STATE"));
    return !state.empty() && state[0] == 3 && !x_->IsViewable(Exam());
  };
  EXPECT_TRUE(WaitFor(iconic, std::chrono::seconds(5)));
  EXPECT_FALSE(WaitFor([&] { return !iconic(); }, std::chrono::milliseconds(500))) << "something restored it";
}

// Paused for the program's own modal dialog: no grab, no defence; resumed: both back.
TEST_F(WindowLockTest, PauseReleasesGrabAndDefence) {
  desktop_.PauseWindowLock(true);
  EXPECT_FALSE(desktop_.KeyboardGrabbed());
  other_.Focus();
  ASSERT_EQ(XvfbFixture::Run({"xdotool", "key", "x"}), 0);
  EXPECT_TRUE(WaitFor(
      [&] {
        other_.Pump();
        return !other_.keys().empty();
      },
      std::chrono::seconds(5)))
      << "the focused dialog of another client must get its keys";
  desktop_.PauseWindowLock(false);
  EXPECT_TRUE(WaitFor([&] { return desktop_.KeyboardGrabbed() && Holds(Observe()); }, std::chrono::seconds(5)))
      << Observe().Describe();
}

// The same keys with the active grab switched off: the passive grabs and the filter alone. Not a
// requirement (the grab is what makes the lock hold): it records which combinations openbox then
// takes before any grab or filter of ours sees them, and fails when that changes, so the README's
// comparison stays true. Escape after each key closes whatever openbox opened (its switcher,
// window menu).
TEST_F(WindowLockTest, WithoutTheActiveGrabOpenboxKeepsItsBindings) {
  desktop_.ReleaseWindowLock();
  testsupport::WriteFile(dir_.File("lock.ini"), "[lock]\r\nactive_grab=0\r\n");
  common::Settings::Instance().LoadFrom(common::Utf8ToWide(dir_.File("lock.ini")));
  ASSERT_TRUE(desktop_.HoldWindowLock(static_cast<WindowId>(exam_.winId())));
  EXPECT_FALSE(WaitFor([&] { return desktop_.KeyboardGrabbed(); }, std::chrono::milliseconds(300)));
  struct Row {
    const char* keys;
    unsigned vk;
    bool lost;  // openbox has it
  };
  const Row rows[] = {
      {"alt+Tab", VK_TAB, true},        {"alt+shift+Tab", VK_TAB, true},
      {"ctrl+alt+Tab", VK_TAB, true},   {"alt+Escape", VK_ESCAPE, true},
      {"alt+F4", VK_F4, true},          {"alt+space", VK_SPACE, true},
      {"ctrl+alt+Left", VK_LEFT, true}, {"ctrl+alt+Right", VK_RIGHT, true},
      {"Print", VK_SNAPSHOT, true},     {"alt+Print", VK_SNAPSHOT, true},
      {"super+d", 0x44, false},         {"super+F2", VK_F1 + 1, false},
      {"super+1", 0x31, false},         {"ctrl+Escape", VK_ESCAPE, false},
      {"alt+F1", VK_F1, false},         {"super", VK_LWIN, false},
  };
  const bool scrot = XvfbFixture::Run({"sh", "-c", "command -v scrot >/dev/null"}) == 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keys);
    size_t before = hooked_.size();
    ASSERT_EQ(XvfbFixture::Run({"xdotool", "key", row.keys}), 0);
    if (row.vk == VK_SNAPSHOT && !scrot) {
      // openbox runs scrot for these; without it, it shows its own message window a moment
      // later, which takes the focus from whatever key comes next: wait for it and close it.
      ASSERT_TRUE(WaitFor([] { return OpenboxMessageShown(); }, std::chrono::seconds(5)));
      ASSERT_EQ(XvfbFixture::Run({"wmctrl", "-F", "-c", "Openbox"}), 0);
      ASSERT_TRUE(WaitFor([] { return !OpenboxMessageShown(); }, std::chrono::seconds(5)));
    } else if (row.vk != VK_ESCAPE) {
      // (Not after an Escape row: its own Escape would count as seen.)
      ASSERT_EQ(XvfbFixture::Run({"xdotool", "key", "Escape"}), 0);
    }
    if (!exam_.isVisible()) {
      // openbox closed it (Alt+F4 became a close request): Qt made a new native window.
      exam_.showFullScreen();
      ASSERT_TRUE(WaitFor([&] { return exam_.isActiveWindow(); }));
      desktop_.HoldWindowLock(static_cast<WindowId>(exam_.winId()));
    }
    ASSERT_TRUE(WaitFor([&] { return Holds(Observe()); }, std::chrono::seconds(5))) << Observe().Describe();
    // openbox may act on the row's key only after the window was seen holding (Alt+Escape lowers
    // and unfocuses it): then the marker is typed again once the window is active again.
    bool marked = MarkerArrives();
    for (int attempt = 0; attempt < 2 && !marked; ++attempt) {
      XvfbFixture::Run({"xdotool", "windowactivate", std::to_string(Exam())});
      WaitFor([&] { return Holds(Observe()); }, std::chrono::seconds(5));
      marked = MarkerArrives();
    }
    ASSERT_TRUE(marked) << "the marker key never reached the exam window: " << Observe().Describe();
    bool seen = false;
    for (size_t i = before; i < hooked_.size(); ++i) seen = seen || hooked_[i].virtualKey == row.vk;
    EXPECT_EQ(!seen, row.lost);
  }
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  XvfbFixture server(XvfbFixture::WindowManager::Openbox);
  g_server = &server;
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  if (!server.ok()) {
    std::fprintf(stderr, "no X server with openbox: %s\n", server.error().c_str());
    return 1;
  }
  QApplication app(argc, argv);
  int result = RUN_ALL_TESTS();
  g_server = nullptr;
  return result;
}
