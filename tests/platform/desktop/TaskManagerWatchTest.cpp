#include <gtest/gtest.h>

#include <QTimer>

#include "SharedXvfb.h"
#include "XTestClient.h"
#include "platform/desktop/X11Desktop.h"
#include "support/TestSupport.h"

using namespace desktop;

TEST(TaskManagerWatch, TaskManagerOpenedDuringTheLockIsAskedToClose) {
  ASSERT_TRUE(SharedXvfb().ok()) << SharedXvfb().error();
  XTestClient other;
  other.CreateWindow(100, 100, 300, 200);
  other.SetTitle("任务管理器 - 其他");  // titles match exactly, as window titles are looked up
  other.AcceptDeleteWindow();

  // The lock's timer, as the coordinator runs it.
  X11Desktop desktop;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&desktop] { desktop.WatchTaskManager(); });
  timer.start(500);

  XTestClient taskManager;
  taskManager.CreateWindow(50, 50, 400, 300);
  taskManager.SetTitle("任务管理器");
  taskManager.AcceptDeleteWindow();
  ASSERT_TRUE(testsupport::WaitFor([&] {
    taskManager.Pump();
    return taskManager.gotDeleteWindow();
  }));
  EXPECT_FALSE(taskManager.Viewable());
  other.Pump();
  EXPECT_FALSE(other.gotDeleteWindow());
  EXPECT_TRUE(other.Viewable());
}

TEST(TaskManagerWatch, FindsEveryListedTitle) {
  ASSERT_TRUE(SharedXvfb().ok()) << SharedXvfb().error();
  XTestClient windows, monitor;
  windows.CreateWindow(0, 0, 10, 10);
  windows.SetTitle("Windows 任务管理器");
  monitor.CreateWindow(0, 0, 10, 10);
  monitor.SetTitle("System Monitor");
  X11Desktop desktop;
  EXPECT_EQ(desktop.FindTopLevelWindowsByTitle({"Windows 任务管理器"}),
            std::vector<WindowId>{windows.window()});
  EXPECT_EQ(desktop.WatchTaskManager(), 2);
}
