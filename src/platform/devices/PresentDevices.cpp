#include "platform/devices/PresentDevices.h"

#include "platform/devices/SysfsFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace devices {
namespace {

namespace fs = std::filesystem;

// The most a V4L2 card name holds (32 bytes with its terminator).
constexpr size_t kCardNameBytes = 31;

}  // namespace

std::vector<std::string> ListPresentDeviceNames(const std::string& root) {
  std::vector<fs::path> entries;
  const fs::path busDir = fs::path(root.empty() ? "/" : root) / "sys/bus/usb/devices";
  std::error_code ec;
  for (fs::directory_iterator it(busDir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> names;
  for (const fs::path& entry : entries) {
    std::string product = ReadSysfsLine(entry / "product");
    if (product.empty() || std::find(names.begin(), names.end(), product) != names.end()) continue;
    names.push_back(std::move(product));
  }
  return names;
}

bool NamesSameDevice(const std::string& captureName, const std::string& presentName) {
  if (captureName.empty() || presentName.empty()) return false;
  if (captureName == presentName) return true;
  // "<product>: <entity>", itself cut to the card name's length.
  if (captureName.size() > presentName.size() && captureName.compare(0, presentName.size(), presentName) == 0 &&
      captureName[presentName.size()] == ':')
    return true;
  // A long product name cut to the card name's length.
  return captureName.size() == kCardNameBytes && presentName.size() > kCardNameBytes &&
         presentName.compare(0, kCardNameBytes, captureName) == 0;
}

}  // namespace devices
