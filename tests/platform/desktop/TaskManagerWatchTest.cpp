#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>

#include "SharedXvfb.h"
#include "XTestClient.h"
#include "platform/desktop/TopLevelTitles.h"
#include "platform/desktop/X11Desktop.h"
#include "platform/desktop/XConnection.h"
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
  EXPECT_EQ(desktop.FindTopLevelWindowsByTitle({"Windows 任务管理器"}), std::vector<WindowId>{windows.window()});
  EXPECT_EQ(desktop.WatchTaskManager(), 2);
}

// The titles are followed from X events: renames and new windows are seen, and a look-up while
// nothing changed asks the server nothing (the watch runs every 500 ms for the whole exam).
TEST(TopLevelTitles, FollowsRenamesAndNewWindowsAndAsksNothingWhileNothingChanged) {
  ASSERT_TRUE(SharedXvfb().ok()) << SharedXvfb().error();
  const std::vector<std::string> listed = {"任务管理器"};
  XTestClient a;
  a.CreateWindow(0, 0, 20, 20);
  a.SetTitle("记事本");
  TopLevelTitles index;
  EXPECT_TRUE(index.Find(listed).empty());
  const long afterFirst = index.roundTrips();
  EXPECT_GT(afterFirst, 0);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(index.Find(listed).empty());
  EXPECT_EQ(index.roundTrips(), afterFirst);

  a.SetTitle("任务管理器");
  EXPECT_TRUE(testsupport::WaitFor([&] { return index.Find(listed) == std::vector<xcb_window_t>{a.window()}; }));
  a.SetTitle("任务管理器 - 已关闭");
  EXPECT_TRUE(testsupport::WaitFor([&] { return index.Find(listed).empty(); }));

  std::vector<xcb_window_t> expected;
  {
    XTestClient b;
    b.CreateWindow(30, 30, 20, 20);
    b.SetTitle("任务管理器");
    expected = {b.window()};
    EXPECT_TRUE(testsupport::WaitFor([&] { return index.Find(listed) == expected; }));
  }
  // b goes with its connection and c is made before the next look-up: the server may hand c the
  // same id, and c must not inherit b's title.
  XTestClient c;
  c.CreateWindow(30, 30, 20, 20);
  EXPECT_TRUE(testsupport::WaitFor([&] { return index.Find(listed).empty(); }))
      << "same id: " << (c.window() == expected.front());
}

// Under a reparenting window manager the titled window is the client inside openbox's frame.
TEST(TopLevelTitles, FindsClientsInsideTheWindowManagersFrames) {
  testsupport::XvfbFixture server(testsupport::XvfbFixture::WindowManager::Openbox);
  ASSERT_TRUE(server.ok()) << server.error();
  TopLevelTitles index;
  EXPECT_TRUE(index.Find({"System Monitor"}).empty());
  XTestClient monitor;
  monitor.CreateWindow(50, 50, 200, 100);
  monitor.SetTitle("System Monitor");
  EXPECT_TRUE(testsupport::WaitFor(
      [&] { return index.Find({"System Monitor"}) == std::vector<xcb_window_t>{monitor.window()}; }));
}

// A capture driver's source dialog is put on top while the camera opens: under a window manager
// the window gets the above state (asked of the window manager, as a pager would).
TEST(TopLevelTitles, ASourceDialogIsKeptOnTop) {
  testsupport::XvfbFixture server(testsupport::XvfbFixture::WindowManager::Openbox);
  ASSERT_TRUE(server.ok()) << server.error();
  XTestClient dialog;
  dialog.CreateWindow(60, 60, 200, 120);
  dialog.SetTitle("视频源");
  X11Desktop desktop;
  std::vector<WindowId> found;
  ASSERT_TRUE(
      testsupport::WaitFor([&] { return (found = desktop.FindTopLevelWindowsByTitle({"视频源"})).size() == 1; }));
  EXPECT_TRUE(desktop.KeepWindowOnTop(found.front()));
  auto x = XConnection::Open();
  ASSERT_TRUE(x);
  const xcb_atom_t above = x->Atom("_NET_WM_STATE_ABOVE");
  EXPECT_TRUE(testsupport::WaitFor(
      [&] {
        auto states = x->GetCardinals(dialog.window(), x->Atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
        return std::find(states.begin(), states.end(), above) != states.end();
      },
      std::chrono::seconds(5)));
}
