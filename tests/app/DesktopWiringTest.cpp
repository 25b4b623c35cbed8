#include <gtest/gtest.h>

#include "app/ProgramWiring.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Strings.h"
#include "platform/kit/SaveFileDialog.h"
#include "support/FakeDesktop.h"
#include "support/TestSupport.h"

// The coordinator's lock-down services reach the desktop layer, and the coordinator's own log
// line for a missing taskbar is written by the wiring, not by the layer.
TEST(DesktopWiring, TaskbarAndTaskManagerWatchReachTheDesktop) {
  testsupport::TempDir dir;
  common::SetExeDirForTesting(dir.wpath());
  testsupport::FakeDesktop desktop;
  desktop::WindowId taskManager = desktop.AddWindow("任务管理器");
  desktop::WindowId editor = desktop.AddWindow("notes");
  ProgramWiring wiring(desktop);
  CoordinatorServices services = wiring.Services();

  services.desktop.ShowHideTaskBar(true);
  services.desktop.ShowHideTaskBar(false);
  services.desktop.WatchTaskManager();
  EXPECT_EQ(desktop.taskbarCalls, (std::vector<std::string>{"hide", "show"}));
  EXPECT_TRUE(desktop.windows[taskManager].askedToClose);
  EXPECT_FALSE(desktop.windows[taskManager].visible);
  EXPECT_FALSE(desktop.windows[editor].askedToClose);
  std::string errinfo = common::NativePath(common::LogFilePath(L"errinfo.txt"));
  EXPECT_EQ(testsupport::ReadFile(errinfo), "");

  desktop.SetTaskbar(false);
  services.desktop.ShowHideTaskBar(true);
  EXPECT_NE(testsupport::ReadFile(errinfo).find(common::Utf8ToAnsi(
                "fun:[CTavroWebExamSystemDlg::gShowHideTaskBar],查找到的任务栏窗口Shell_TrayWnd为空\r\n")),
            std::string::npos);
  common::SetExeDirForTesting(L"");
}

// The program's save dialog pauses the exam window's lock while it is up (the platform's dialog
// may be another program's window, which the grab and the guard would shut out) and resumes it.
TEST(DesktopWiring, SaveDialogPausesTheWindowLock) {
  testsupport::FakeDesktop desktop;
  std::vector<std::string> duringDialog;
  {
    ProgramWiring wiring(desktop);
    kit::SetSaveFileDialogHandlerForTesting([&](const std::wstring&, std::wstring* path) {
      duringDialog = desktop.windowLockCalls;
      *path = L"/tmp/answer.pdf";
      return true;
    });
    std::wstring path;
    EXPECT_TRUE(kit::ShowSaveFileDialog(0, L"answer.pdf", &path));
    kit::SetSaveFileDialogHandlerForTesting(nullptr);
  }
  EXPECT_EQ(duringDialog, (std::vector<std::string>{"pause"}));
  EXPECT_EQ(desktop.windowLockCalls, (std::vector<std::string>{"pause", "resume"}));
  EXPECT_FALSE(desktop.windowLockPaused);
}
