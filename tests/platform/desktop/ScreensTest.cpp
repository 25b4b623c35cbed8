#include <gtest/gtest.h>

#include <sys/uio.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "SharedXvfb.h"
#include "XTestClient.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Strings.h"
#include "platform/desktop/X11Desktop.h"
#include "support/TestSupport.h"

using namespace desktop;

namespace {

// A second monitor as a RandR 1.5 client declares one (xrandr --setmonitor). The request is put
// together here: libxcb-randr's own xcb_randr_set_monitor sends an uninitialised padding length.
bool AddMonitor(XTestClient& client, const char* name, Rect r) {
  xcb_randr_set_monitor_request_t request{};
  request.window = xcb_setup_roots_iterator(xcb_get_setup(client.conn())).data->root;
  xcb_randr_monitor_info_t info{};
  info.name = client.Atom(name);
  info.x = static_cast<int16_t>(r.x);
  info.y = static_cast<int16_t>(r.y);
  info.width = static_cast<uint16_t>(r.width);
  info.height = static_cast<uint16_t>(r.height);
  struct iovec parts[4] = {};
  parts[2] = {&request, sizeof request};
  parts[3] = {&info, sizeof info};
  xcb_protocol_request_t protocol = {2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
  xcb_void_cookie_t cookie = {xcb_send_request(client.conn(), XCB_REQUEST_CHECKED, parts + 2, &protocol)};
  xcb_generic_error_t* error = xcb_request_check(client.conn(), cookie);
  bool granted = !error;
  std::free(error);
  return granted;
}

void RemoveMonitor(XTestClient& client, const char* name) {
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(client.conn())).data->root;
  std::free(xcb_request_check(client.conn(), xcb_randr_delete_monitor_checked(client.conn(), root, client.Atom(name))));
}

}  // namespace

TEST(Monitors, OneScreenThenAnExtendedDesktop) {
  ASSERT_TRUE(SharedXvfb().ok()) << SharedXvfb().error();
  XTestClient client;
  ASSERT_TRUE(client.conn());
  client.SetRootCardinals("_NET_WORKAREA", {0, 0, 1280, 760});
  X11Desktop desktop;
  std::vector<Monitor> one = desktop.Monitors();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_TRUE(one[0].primary);
  EXPECT_EQ(one[0].bounds, (Rect{0, 0, 1280, 800}));
  EXPECT_EQ(one[0].workArea, (Rect{0, 0, 1280, 760}));

  ASSERT_TRUE(AddMonitor(client, "TAVRO-RIGHT", {640, 0, 640, 800}));
  std::vector<Monitor> two = desktop.Monitors();
  RemoveMonitor(client, "TAVRO-RIGHT");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(std::count_if(two.begin(), two.end(), [](const Monitor& m) { return m.primary; }), 1);
  EXPECT_TRUE(two[0].primary);
  bool sawRight = false;
  for (const Monitor& m : two) {
    if (m.name != "TAVRO-RIGHT") continue;
    sawRight = true;
    EXPECT_EQ(m.bounds, (Rect{640, 0, 640, 800}));
    EXPECT_EQ(m.workArea, (Rect{640, 0, 640, 760}));
  }
  EXPECT_TRUE(sawRight);
  EXPECT_EQ(desktop.Monitors().size(), 1u);
}

TEST(ScreenCapture, PrimaryScreenWithTheWindowsOnIt) {
  ASSERT_TRUE(SharedXvfb().ok()) << SharedXvfb().error();
  XTestClient red, blue;
  red.CreateWindow(100, 50, 40, 30);
  red.SetBackground(0xff0000);
  blue.CreateWindow(300, 400, 20, 20);
  blue.SetBackground(0x0000ff);
  X11Desktop desktop;
  ScreenImage image;
  ASSERT_TRUE(desktop.CapturePrimaryScreen(&image));
  ASSERT_EQ(image.width, 1280);
  ASSERT_EQ(image.height, 800);
  ASSERT_EQ(image.bgrx.size(), 1280u * 800u * 4u);
  auto pixel = [&](int x, int y) {
    const uint8_t* p = &image.bgrx[(static_cast<size_t>(y) * image.width + x) * 4];
    return std::to_string(p[2]) + "," + std::to_string(p[1]) + "," + std::to_string(p[0]);
  };
  EXPECT_EQ(pixel(100, 50), "255,0,0");  // top-left corner of the red window
  EXPECT_EQ(pixel(139, 79), "255,0,0");  // its bottom-right corner
  EXPECT_EQ(pixel(310, 410), "0,0,255");
  EXPECT_NE(pixel(140, 80), "255,0,0");  // just outside
}

// Without a display the program gets the unavailable desktop: everything fails the documented
// way and the hook's failure is in hook.txt.
TEST(UnavailableDesktop, EveryOperationFails) {
  testsupport::TempDir dir;
  common::SetExeDirForTesting(dir.wpath());
  const char* d = std::getenv("DISPLAY");
  std::string saved = d ? d : "";
  ::unsetenv("DISPLAY");
  std::unique_ptr<Desktop> desktop = CreateDesktop();
  if (!saved.empty()) ::setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_FALSE(desktop->Available());
  EXPECT_FALSE(desktop->ShowHideTaskBar(true));
  EXPECT_FALSE(desktop->IsTaskbarVisible());
  Rect area;
  EXPECT_FALSE(desktop->GetWorkArea(&area));
  EXPECT_TRUE(desktop->FindTopLevelWindowsByTitle(TaskManagerTitles()).empty());
  EXPECT_EQ(desktop->WatchTaskManager(), 0);
  EXPECT_TRUE(desktop->Monitors().empty());
  ScreenImage image;
  EXPECT_FALSE(desktop->CapturePrimaryScreen(&image));
  EXPECT_FALSE(desktop->EnableKeyboardHook(true));
  EXPECT_FALSE(desktop->KeyboardHookActive());
  EXPECT_FALSE(desktop->KeyboardHookComplete());
  std::string log = testsupport::ReadFile(common::NativePath(common::LogFilePath(L"hook.txt")));
  EXPECT_NE(log.find(common::Utf8ToAnsi("无法连接X显示服务")), std::string::npos) << log;
  EXPECT_NE(log.find(common::Utf8ToAnsi("初始化钩子失败")), std::string::npos) << log;
  common::SetExeDirForTesting(L"");

  // With the display back, the choice is the X11 desktop.
  ASSERT_TRUE(SharedXvfb().ok()) << SharedXvfb().error();
  EXPECT_TRUE(CreateDesktop()->Available());
}
