#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <cstdlib>
#include <vector>

#include "SharedXvfb.h"
#include "XTestClient.h"
#include "common/Paths.h"
#include "common/Log.h"
#include "common/Strings.h"
#include "platform/desktop/KeyboardHook.h"
#include "platform/desktop/X11Desktop.h"
#include "support/TestSupport.h"

using namespace desktop;
using testsupport::XvfbFixture;

namespace {

constexpr unsigned kXkEscape = 0xff1b, kXkTab = 0xff09, kXkF8 = 0xffc5, kXkA = 'a';

class KeyboardHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    common::SetExeDirForTesting(dir_.wpath());
    desktop_.SetKeyObserver([this](const HookedKey& k) { hooked_.push_back(k); });
  }
  void TearDown() override {
    desktop_.EnableKeyboardHook(false);
    desktop_.SetKeyObserver(nullptr);
    common::SetExeDirForTesting(L"");
  }
  std::string HookLog() { return testsupport::ReadFile(common::NativePath(common::LogFilePath(L"hook.txt"))); }
  bool Hooked(unsigned vk) {
    for (const HookedKey& k : hooked_)
      if (k.virtualKey == vk) return true;
    return false;
  }

  testsupport::TempDir dir_;
  X11Desktop desktop_;
  std::vector<HookedKey> hooked_;
};

// Sends keys through XTEST (like a real keyboard), then a plain "a" as a marker: once the client
// has the marker, every earlier key that was meant for it has arrived too.
size_t CountOf(const std::vector<unsigned>& keys, unsigned keysym) {
  size_t n = 0;
  for (unsigned k : keys) n += (k == keysym);
  return n;
}

void Type(XTestClient& client, const std::vector<std::string>& keys) {
  client.Pump();
  size_t markers = CountOf(client.keys(), kXkA);
  for (const std::string& k : keys) ASSERT_EQ(XvfbFixture::Run({"xdotool", "key", k}), 0) << k;
  ASSERT_EQ(XvfbFixture::Run({"xdotool", "key", "a"}), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] {
    client.Pump();
    return CountOf(client.keys(), kXkA) > markers;
  }));
}

bool Has(const std::vector<unsigned>& keys, unsigned keysym) {
  for (unsigned k : keys)
    if (k == keysym) return true;
  return false;
}

}  // namespace

TEST_F(KeyboardHookTest, WithoutDisplayInstallFailsAndIsLogged) {
  const char* d = std::getenv("DISPLAY");
  std::string saved = d ? d : "";
  ::unsetenv("DISPLAY");
  EXPECT_FALSE(desktop_.EnableKeyboardHook(true));
  EXPECT_EQ(desktop_.KeyGrabCount(), 0);
  EXPECT_TRUE(desktop_.KeyboardHookActive());  // the in-process filter is in place all the same
  if (!saved.empty()) ::setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_NE(HookLog().find(common::Utf8ToAnsi("无法连接X显示服务")), std::string::npos);
  EXPECT_NE(HookLog().find(common::Utf8ToAnsi("初始化钩子失败")), std::string::npos);
  EXPECT_TRUE(desktop_.EnableKeyboardHook(false));
  EXPECT_FALSE(desktop_.KeyboardHookActive());
}

TEST_F(KeyboardHookTest, GrabbedKeysReachUsNotTheFocusedClient) {
  ASSERT_TRUE(SharedXvfb().ok()) << SharedXvfb().error();
  XTestClient client;
  ASSERT_TRUE(client.conn());
  client.CreateWindow(10, 10, 200, 100);
  client.Focus();

  ASSERT_TRUE(desktop_.EnableKeyboardHook(true)) << HookLog();
  EXPECT_TRUE(desktop_.KeyboardHookComplete());
  Type(client, {"alt+Tab", "Escape", "ctrl+alt+Tab", "alt+F8"});
  EXPECT_FALSE(Has(client.keys(), kXkTab));
  EXPECT_FALSE(Has(client.keys(), kXkEscape));
  EXPECT_TRUE(Has(client.keys(), kXkF8)) << "Alt+F8 is not the hook's";
  ASSERT_TRUE(testsupport::WaitFor([&] { return Hooked(VK_TAB) && Hooked(VK_ESCAPE); }));
  bool altTab = false;
  for (const HookedKey& k : hooked_) altTab = altTab || (k.virtualKey == VK_TAB && k.alt && k.fromGrab);
  EXPECT_TRUE(altTab);

  // Off again: the same keys go to the client.
  ASSERT_TRUE(desktop_.EnableKeyboardHook(false));
  EXPECT_FALSE(desktop_.KeyboardHookComplete());
  EXPECT_FALSE(desktop_.KeyboardHookActive());
  hooked_.clear();
  Type(client, {"alt+Tab", "Escape"});
  EXPECT_TRUE(Has(client.keys(), kXkTab));
  EXPECT_TRUE(Has(client.keys(), kXkEscape));
  EXPECT_TRUE(hooked_.empty());
}

// A window manager that holds Alt+Tab: the install is reported as failed, but everything else of
// the hook stays in place, and the next install takes the grab once it is free.
TEST_F(KeyboardHookTest, GrabHeldByTheWindowManagerKeepsTheRestOfTheHook) {
  ASSERT_TRUE(SharedXvfb().ok()) << SharedXvfb().error();
  auto windowManager = std::make_unique<XTestClient>();
  ASSERT_TRUE(windowManager->conn());
  for (int lock : {0, XCB_MOD_MASK_2 + 0, XCB_MOD_MASK_LOCK + 0, XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK}) {
    ASSERT_TRUE(windowManager->GrabKey(kXkTab, static_cast<uint16_t>(XCB_MOD_MASK_1 | lock)));
  }
  XTestClient client;
  client.CreateWindow(0, 0, 100, 100);
  client.Focus();

  EXPECT_FALSE(desktop_.EnableKeyboardHook(true));
  EXPECT_TRUE(desktop_.KeyboardHookActive());
  EXPECT_FALSE(desktop_.KeyboardHookComplete());  // what the keyboard check reports
  int partial = desktop_.KeyGrabCount();
  EXPECT_GT(partial, 0);
  std::string log = HookLog();
  EXPECT_NE(log.find(common::Utf8ToAnsi("按键组合已被其他程序占用],vk:[0x09]")), std::string::npos) << log;
  EXPECT_NE(log.find(common::Utf8ToAnsi("初始化钩子失败")), std::string::npos);

  // Escape and Ctrl+Alt+Tab are still ours; Alt+Tab goes to the window manager, never to the client.
  Type(client, {"Escape", "ctrl+alt+Tab", "alt+Tab", "alt+F4"});
  EXPECT_FALSE(Has(client.keys(), kXkEscape));
  EXPECT_FALSE(Has(client.keys(), kXkTab));
  ASSERT_TRUE(testsupport::WaitFor([&] { return Hooked(VK_ESCAPE) && Hooked(VK_F4); }));
  windowManager->Pump();
  EXPECT_TRUE(Has(windowManager->keys(), kXkTab));
  // The in-process filter is there too.
  struct Recorder : QWidget {
    std::vector<int> keys;
    void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
  } widget;
  QKeyEvent altTab(QEvent::KeyPress, Qt::Key_Tab, Qt::AltModifier);
  QApplication::sendEvent(&widget, &altTab);
  EXPECT_TRUE(widget.keys.empty());

  // The window manager lets go: asking again completes the hook.
  windowManager.reset();
  EXPECT_TRUE(desktop_.EnableKeyboardHook(true)) << HookLog();
  EXPECT_TRUE(desktop_.KeyboardHookComplete());
  EXPECT_GT(desktop_.KeyGrabCount(), partial);
}

TEST_F(KeyboardHookTest, EventFilterSwallowsTheSameKeysInOurOwnWidgets) {
  ASSERT_TRUE(SharedXvfb().ok()) << SharedXvfb().error();
  ASSERT_TRUE(desktop_.EnableKeyboardHook(true)) << HookLog();
  struct Recorder : QWidget {
    std::vector<int> keys;
    void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
  } widget;
  QKeyEvent altTab(QEvent::KeyPress, Qt::Key_Tab, Qt::AltModifier);
  QKeyEvent altF8(QEvent::KeyPress, Qt::Key_F8, Qt::AltModifier);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&widget, &altTab);
  QApplication::sendEvent(&widget, &altF8);
  QApplication::sendEvent(&widget, &esc);
  EXPECT_EQ(widget.keys, std::vector<int>{Qt::Key_F8});
  EXPECT_TRUE(Hooked(VK_TAB));
  EXPECT_TRUE(Hooked(VK_ESCAPE));
  EXPECT_FALSE(Hooked(VK_F8));

  ASSERT_TRUE(desktop_.EnableKeyboardHook(false));
  QApplication::sendEvent(&widget, &esc);
  EXPECT_EQ(widget.keys.back(), Qt::Key_Escape);
}

// The start's install: it returns with the grabs sent, and tells its result from the event loop
// once the server has answered them all; the keys are the hook's from then on.
TEST_F(KeyboardHookTest, InstallThenTellsFromTheEventLoopOnceTheServerAnswered) {
  ASSERT_TRUE(SharedXvfb().ok()) << SharedXvfb().error();
  XTestClient client;
  ASSERT_TRUE(client.conn());
  client.CreateWindow(10, 10, 200, 100);
  client.Focus();

  std::vector<bool> told;
  desktop_.InstallKeyboardHookThen([&](bool installed) { told.push_back(installed); });
  EXPECT_TRUE(told.empty()) << "told before the event loop ran";
  EXPECT_TRUE(desktop_.KeyboardHookActive());
  ASSERT_TRUE(testsupport::WaitFor([&] { return !told.empty(); })) << "never told";
  EXPECT_EQ(told, std::vector<bool>{true}) << HookLog();
  EXPECT_TRUE(desktop_.KeyboardHookComplete());
  EXPECT_GT(desktop_.KeyGrabCount(), 1000);
  Type(client, {"alt+Tab", "Escape"});
  EXPECT_FALSE(Has(client.keys(), kXkTab));
  EXPECT_FALSE(Has(client.keys(), kXkEscape));
  EXPECT_EQ(told.size(), 1u);
}

// A refused grab is told as a failure with its hook.txt line; asking the hook anything before the
// answers came in waits for them, so the answer is the finished install's.
TEST_F(KeyboardHookTest, InstallThenFinishesWhenTheHookIsAskedBeforeTheAnswers) {
  ASSERT_TRUE(SharedXvfb().ok()) << SharedXvfb().error();
  auto windowManager = std::make_unique<XTestClient>();
  ASSERT_TRUE(windowManager->conn());
  ASSERT_TRUE(windowManager->GrabKey(kXkTab, static_cast<uint16_t>(XCB_MOD_MASK_1)));

  std::vector<bool> told;
  desktop_.InstallKeyboardHookThen([&](bool installed) { told.push_back(installed); });
  EXPECT_FALSE(desktop_.KeyboardHookComplete());
  EXPECT_EQ(told, std::vector<bool>{false});
  EXPECT_GT(desktop_.KeyGrabCount(), 1000);
  const std::string log = HookLog();
  EXPECT_NE(log.find(common::Utf8ToAnsi("按键组合已被其他程序占用],vk:[0x09]")), std::string::npos) << log;

  // Nothing is told twice, and a removal right after a new install ends it first.
  testsupport::WaitFor([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(told.size(), 1u);
  windowManager.reset();
  desktop_.InstallKeyboardHookThen([&](bool installed) { told.push_back(installed); });
  desktop_.RemoveKeyboardHook();
  EXPECT_EQ(told, (std::vector<bool>{false, true}));
  EXPECT_EQ(desktop_.KeyGrabCount(), 0);
}
