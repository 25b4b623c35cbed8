#include <gtest/gtest.h>
#include <signal.h>

#include <xcb/xcb.h>

#include "XTestClient.h"
#include "support/XvfbFixture.h"

using testsupport::XvfbFixture;

namespace {
constexpr unsigned kXkTab = 0xff09;
}

// The window-manager option is what the lock-down tests stand on: openbox must be running and
// holding its bindings before the first window is mapped, and gone with the fixture.
TEST(WindowManagerFixture, OpenboxManagesTheDisplayAndHoldsItsBindings) {
  int openbox = -1;
  {
    XvfbFixture server(XvfbFixture::WindowManager::Openbox);
    ASSERT_TRUE(server.ok()) << server.error();
    openbox = server.windowManagerPid();
    ASSERT_GT(openbox, 0);
    {
      XTestClient other;
      ASSERT_TRUE(other.conn());
      EXPECT_FALSE(other.GrabKey(kXkTab, XCB_MOD_MASK_1)) << "openbox should hold Alt+Tab";
    }
    std::string out;
    ASSERT_EQ(XvfbFixture::Run({"wmctrl", "-m"}, &out), 0);
    EXPECT_NE(out.find("Openbox"), std::string::npos) << out;

    server.StopWindowManager();
    EXPECT_FALSE(server.windowManagerRunning());
    EXPECT_NE(::kill(openbox, 0), 0);
    XTestClient later;
    EXPECT_TRUE(later.GrabKey(kXkTab, XCB_MOD_MASK_1)) << "Alt+Tab is free once openbox is gone";
    ASSERT_TRUE(server.StartWindowManager()) << server.error();
    openbox = server.windowManagerPid();
  }
  EXPECT_NE(::kill(openbox, 0), 0) << "the fixture must stop openbox";
}
