#include <gtest/gtest.h>

#include "SharedXvfb.h"
#include "XTestClient.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Strings.h"
#include "platform/desktop/X11Desktop.h"
#include "support/TestSupport.h"

using namespace desktop;

namespace {

class TaskbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SharedXvfb().ok()) << SharedXvfb().error();
    common::SetExeDirForTesting(dir_.wpath());
    ASSERT_TRUE(desk_.conn());
    // What a window manager publishes for a 40-pixel panel at the bottom of a 1280x800 screen.
    desk_.CreateWindow(0, 0, 1, 1, false);
    desk_.SetRootCardinals("_NET_WORKAREA", kWithPanel);
  }
  void TearDown() override { common::SetExeDirForTesting(L""); }
  std::string ErrLog() { return testsupport::ReadFile(common::NativePath(common::LogFilePath(L"errinfo.txt"))); }

  const std::vector<uint32_t> kWithPanel = {0, 0, 1280, 760, 0, 0, 1280, 760};
  testsupport::TempDir dir_;
  XTestClient desk_;
  X11Desktop desktop_;
};

}  // namespace

TEST_F(TaskbarTest, NoPanelIsLoggedAndNothingChanges) {
  // A dock window of the window manager's own is not the taskbar.
  XTestClient wmDock;
  wmDock.CreateWindow(1270, 0, 10, 10);
  wmDock.SetDockType();
  wmDock.SetClass("mutter", "Mutter");
  // A panel-named window that is not a dock is not either.
  XTestClient notDock;
  notDock.CreateWindow(0, 700, 1280, 40);
  notDock.SetClass("tint2", "Tint2");

  EXPECT_FALSE(desktop_.ShowHideTaskBar(true));
  EXPECT_FALSE(desktop_.IsTaskbarVisible());
  EXPECT_TRUE(wmDock.Viewable());
  EXPECT_TRUE(notDock.Viewable());
  EXPECT_EQ(desk_.RootCardinals("_NET_WORKAREA"), kWithPanel);
  EXPECT_EQ(ErrLog(), "");  // the coordinator's line is the lock-down service's (LockdownService)
}

TEST_F(TaskbarTest, HideEnlargesTheWorkAreaAndShowRestoresIt) {
  XTestClient panel;
  panel.CreateWindow(0, 760, 1280, 40);
  panel.SetDockType();
  panel.SetClass("tint2", "Tint2");
  XTestClient wmDock;
  wmDock.CreateWindow(1270, 0, 10, 10);
  wmDock.SetDockType();
  wmDock.SetTitle("mutter guard");
  ASSERT_TRUE(desktop_.IsTaskbarVisible());

  ASSERT_TRUE(desktop_.ShowHideTaskBar(true));
  EXPECT_FALSE(panel.Viewable());
  EXPECT_TRUE(wmDock.Viewable());
  EXPECT_EQ(desk_.RootCardinals("_NET_WORKAREA"), (std::vector<uint32_t>{0, 0, 1280, 800, 0, 0, 1280, 800}));
  // Locking again while hidden does not grow the work area further.
  ASSERT_TRUE(desktop_.ShowHideTaskBar(true));
  WorkArea area;
  ASSERT_TRUE(desktop_.GetWorkArea(&area));
  EXPECT_EQ(area, (WorkArea{0, 0, 1280, 800}));

  ASSERT_TRUE(desktop_.ShowHideTaskBar(false));
  EXPECT_TRUE(panel.Viewable());
  EXPECT_EQ(desk_.RootCardinals("_NET_WORKAREA"), kWithPanel);
}

TEST_F(TaskbarTest, ShowWithTheTaskbarVisibleLeavesTheWorkAreaAlone) {
  XTestClient panel;
  panel.CreateWindow(0, 0, 1280, 30);
  panel.SetDockType();
  panel.SetTitle("xfce4-panel");
  const std::vector<uint32_t> custom = {0, 30, 1280, 770};
  desk_.SetRootCardinals("_NET_WORKAREA", custom);
  ASSERT_TRUE(desktop_.ShowHideTaskBar(false));
  EXPECT_EQ(desk_.RootCardinals("_NET_WORKAREA"), custom);
  EXPECT_TRUE(panel.Viewable());

  // A panel at the top gives its height back at the top.
  ASSERT_TRUE(desktop_.ShowHideTaskBar(true));
  EXPECT_EQ(desk_.RootCardinals("_NET_WORKAREA"), (std::vector<uint32_t>{0, 0, 1280, 800}));
  ASSERT_TRUE(desktop_.ShowHideTaskBar(false));
  EXPECT_EQ(desk_.RootCardinals("_NET_WORKAREA"), custom);
}
