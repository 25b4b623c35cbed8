#pragma once
// The video capture devices of this machine, from V4L2's sysfs class folder. Any thread.
//
// root is the file-system root the three places below are read under ("/" on a real system; tests
// give a fixture tree):
//   <root>/sys/class/video4linux/videoN/   one entry per V4L2 node: "name" (the card's name),
//                                          "dev" ("major:minor"), "uevent" (DEVNAME=videoN)
//   <root>/dev/videoN                      the node itself
//   <root>/run/udev/data/c<major>:<minor>  udev's record of the node
// sysfs does not carry a node's capabilities, so they are read from the node (VIDIOC_QUERYCAP,
// the node's own device_caps when the driver gives them, else the device's capabilities); when
// the node cannot be opened or queried (no access rights, not a device) udev's probe result
// "E:ID_V4L_CAPABILITIES=:capture:..." in its record is used. A node that offers neither is left
// out: a camera we cannot show to be one is not listed. Only nodes that capture video (single- or
// multi-planar) are listed, so a camera's metadata node does not appear as a second camera.
//
// The list is ordered by N of /dev/videoN: a camera index in this program is a position in this
// list (on the old platform the index counted capture devices only), mapped to the node when the
// camera is opened (CameraCapture).
#include <string>
#include <vector>

namespace devices {

struct VideoCaptureDevice {
  int node = -1;         // N of /dev/videoN
  std::string name;      // at most 255 bytes, UTF-8 as the driver gives it
  std::string nodePath;  // <root>/dev/videoN
};

std::vector<VideoCaptureDevice> ListVideoCaptureDevices(const std::string& root = "/");
std::vector<std::string> ListVideoCaptureDeviceNames(const std::string& root = "/");

}  // namespace devices
