/*
 * Lists the video nodes that can capture, found through sysfs and confirmed by asking the node
 * itself or, failing that, udev's database. Sysfs, dev and udev paths are all built under the same
 * root, so another tree can stand in for the machine's. ListVideoCaptureDevices does the work, and
 * the name list is derived from it.
 */
#include "platform/devices/VideoCaptureDevices.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace devices {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxNameBytes = 255;

std::string ReadFirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// Cut to at most maxBytes without leaving half a UTF-8 sequence at the end.
void TruncateUtf8(std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return;
  // text[cut] is the first byte dropped. While it is a continuation byte the cut moves back to the
  // lead byte: a 3-byte character at 254 to 256 with a limit of 255 is removed whole, leaving 254
  // bytes.
  size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
}

// "videoN" -> N; anything else (vbi0, radio0, v4l-subdev0) -> nullopt.
std::optional<int> NodeNumber(const std::string& entry) {
  static const std::string prefix = "video";
  if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  int n = 0;
  for (size_t i = prefix.size(); i < entry.size(); ++i) {
    // Testing n before the multiplication keeps it far from overflow: the largest result is 100000
    // * 10 + 9.
    if (entry[i] < '0' || entry[i] > '9' || n > 100000) return std::nullopt;
    n = n * 10 + (entry[i] - '0');
  }
  return n;
}

std::string DevName(const fs::path& entryDir, const std::string& fallback) {
  std::ifstream in(entryDir / "uevent");
  std::string line;
  while (std::getline(in, line)) {
    // "DEVNAME=" is 8 characters, so "DEVNAME=video0" gives "video0"; an empty value is passed
    // over.
    if (line.rfind("DEVNAME=", 0) == 0 && line.size() > 8) return line.substr(8);
  }
  return fallback;
}

constexpr uint32_t kCaptureCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE;

// true/false when the node answered VIDIOC_QUERYCAP, nullopt when it could not be asked.
std::optional<bool> NodeCaptures(const std::string& nodePath) {
  const int fd = ::open(nodePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  v4l2_capability cap{};
  int rc;
  do {
    rc = ::ioctl(fd, VIDIOC_QUERYCAP, &cap);
  } while (rc < 0 && errno == EINTR);
  ::close(fd);
  if (rc < 0) return std::nullopt;
  // capabilities covers the whole device and device_caps this node alone. A camera's metadata node
  // would pass as a capture node if only the former were read.
  const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  return (caps & kCaptureCaps) != 0;
}

// udev's v4l_id result: "E:ID_V4L_CAPABILITIES=:capture:video_output:".
std::optional<bool> UdevSaysCaptures(const fs::path& root, const std::string& majorMinor) {
  // The sysfs dev value, such as "81:0", names the udev record "c81:0".
  if (majorMinor.empty()) return std::nullopt;
  std::ifstream in(root / "run/udev/data" / ("c" + majorMinor));
  if (!in) return std::nullopt;
  static const std::string key = "E:ID_V4L_CAPABILITIES=";
  std::string line;
  while (std::getline(in, line)) {
    // The search starts at the "=" so that the value's leading colon is included; the colons on
    // both sides make it match a whole entry.
    if (line.rfind(key, 0) == 0) return line.find(":capture:", key.size() - 1) != std::string::npos;
  }
  return std::nullopt;
}

}  // namespace

std::vector<VideoCaptureDevice> ListVideoCaptureDevices(const std::string& root) {
  std::vector<VideoCaptureDevice> devices;
  const fs::path base = fs::path(root.empty() ? "/" : root);
  const fs::path classDir = base / "sys/class/video4linux";
  std::error_code ec;
  fs::directory_iterator it(classDir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    const std::optional<int> node = NodeNumber(entry);
    if (!node) continue;
    const fs::path entryDir = it->path();
    const std::string nodePath = (base / "dev" / DevName(entryDir, entry)).string();
    std::optional<bool> captures = NodeCaptures(nodePath);
    // udev is asked only when the node gave no answer, so a node's own "no" stands. With no answer
    // from either, the node is left out.
    if (!captures) captures = UdevSaysCaptures(base, ReadFirstLine(entryDir / "dev"));
    if (!captures.value_or(false)) continue;
    VideoCaptureDevice device;
    device.node = *node;
    device.name = ReadFirstLine(entryDir / "name");
    TruncateUtf8(device.name, kMaxNameBytes);
    device.nodePath = nodePath;
    devices.push_back(std::move(device));
  }
  // Callers use positions in this list as camera indexes, so the order must be stable: nodes 0, 2
  // and 10 become cameras 0, 1 and 2.
  std::sort(devices.begin(), devices.end(),
            [](const VideoCaptureDevice& a, const VideoCaptureDevice& b) { return a.node < b.node; });
  return devices;
}

// Keeps duplicate and empty names, so each position matches the device list's.
std::vector<std::string> ListVideoCaptureDeviceNames(const std::string& root) {
  std::vector<std::string> names;
  for (const VideoCaptureDevice& d : ListVideoCaptureDevices(root)) names.push_back(d.name);
  return names;
}

}  // namespace devices
