#include "platform/devices/VideoCaptureDevices.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestSupport.h"

namespace {

using testsupport::WriteFile;

// One V4L2 node of a fixture tree: its sysfs entry, its udev record (when caps is given) and a
// plain file where the device node would be (it cannot be queried, so udev's record decides).
void AddNode(const std::string& root, const std::string& entry, const std::string& name, const std::string& dev,
             const char* udevCaps) {
  const std::string dir = root + "sys/class/video4linux/" + entry + "/";
  std::filesystem::create_directories(dir);
  WriteFile(dir + "name", name + "\n");
  WriteFile(dir + "dev", dev + "\n");
  WriteFile(dir + "uevent", "MAJOR=81\nMINOR=" + dev.substr(3) + "\nDEVNAME=" + entry + "\n");
  std::filesystem::create_directories(root + "dev");
  WriteFile(root + "dev/" + entry, "");
  if (udevCaps) {
    std::filesystem::create_directories(root + "run/udev/data");
    WriteFile(root + "run/udev/data/c" + dev,
              std::string("I:123\nE:ID_V4L_VERSION=2\nE:ID_V4L_PRODUCT=x\nE:ID_V4L_CAPABILITIES=") + udevCaps +
                  "\nG:uaccess\n");
  }
}

TEST(VideoCaptureDevices, CaptureNodesOnlyInNodeOrder) {
  testsupport::TempDir root;
  const std::string r = root.path();
  AddNode(r, "video10", "USB Camera: late", "81:10", ":capture:");
  AddNode(r, "video0", "Integrated Camera: Integrated C", "81:0", ":capture:");
  AddNode(r, "video1", "Integrated Camera: metadata", "81:1", ":");               // metadata node
  AddNode(r, "video2", "Loopback output", "81:2", ":video_output:");              // output only
  AddNode(r, "video3", "Unknown caps", "81:3", nullptr);                          // no udev record
  AddNode(r, "video4", std::string(300, 'n'), "81:4", ":capture:video_output:");  // long name
  AddNode(r, "vbi0", "Teletext", "81:5", ":capture:");                            // not a video node

  const auto devices = devices::ListVideoCaptureDevices(r);
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0].node, 0);
  EXPECT_EQ(devices[0].name, "Integrated Camera: Integrated C");
  EXPECT_EQ(devices[0].nodePath, r + "dev/video0");
  EXPECT_EQ(devices[1].node, 4);
  EXPECT_EQ(devices[1].name, std::string(255, 'n'));
  EXPECT_EQ(devices[2].node, 10);
  EXPECT_EQ(devices::ListVideoCaptureDeviceNames(r),
            (std::vector<std::string>{"Integrated Camera: Integrated C", std::string(255, 'n'), "USB Camera: late"}));
}

TEST(VideoCaptureDevices, LongNamesAreCutOnACharacterBoundary) {
  testsupport::TempDir root;
  // 127 two-byte characters + "x" + more: a cut at 255 bytes would split the 128th character.
  std::string name = "x";
  for (int i = 0; i < 200; ++i) name += "\xC3\xA9";  // é
  AddNode(root.path(), "video0", name, "81:0", ":capture:");
  const auto names = devices::ListVideoCaptureDeviceNames(root.path());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], name.substr(0, 255));  // 1 + 127 * 2 = 255 bytes, whole characters
  testsupport::TempDir odd;
  name = "\xC3\xA9" + name.substr(1);  // now the 255th byte starts a character
  AddNode(odd.path(), "video0", name, "81:0", ":capture:");
  EXPECT_EQ(devices::ListVideoCaptureDeviceNames(odd.path())[0], name.substr(0, 254));
}

TEST(VideoCaptureDevices, NoVideoClassFolderIsNoCamera) {
  testsupport::TempDir root;
  EXPECT_TRUE(devices::ListVideoCaptureDevices(root.path()).empty());
  EXPECT_TRUE(devices::ListVideoCaptureDevices(root.path() + "missing/").empty());
}

}  // namespace
