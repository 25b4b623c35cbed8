// What the machine's other parts write where the environment check and the camera list read: the
// sysfs and udev files of video devices and network adapters, the DMI strings. The input is a small
// tree below a scratch root: records "path<US>content" separated by <RS> (0x1f, 0x1e); a content
// that starts with "->" makes a symbolic link to the rest (kept inside the root).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "FuzzTarget.h"
#include "checks/VirtualMachineProbe.h"
#include "platform/devices/NetworkAdapters.h"
#include "platform/devices/PresentDevices.h"
#include "platform/devices/VideoCaptureDevices.h"

namespace {

namespace fs = std::filesystem;

const fuzz::ScratchDir& Scratch() {
  static const fuzz::ScratchDir dir;
  return dir;
}

// Relative, below sys/, dev/ or run/udev/data/, without "." or ".." parts.
bool UsablePath(const std::string& path) {
  if (path.empty() || path.size() > 200 || path.front() == '/') return false;
  if (path.rfind("sys/", 0) != 0 && path.rfind("dev/", 0) != 0 && path.rfind("run/udev/data/", 0) != 0) return false;
  for (const fs::path& part : fs::path(path))
    if (part == "." || part == ".." || part.empty()) return false;
  return true;
}

void BuildTree(const std::string& input) {
  const fuzz::ScratchDir& scratch = Scratch();
  scratch.Clear();
  std::vector<std::pair<std::string, std::string>> links;
  size_t start = 0;
  for (int records = 0; start <= input.size() && records < 64; ++records) {
    size_t end = input.find('\x1e', start);
    if (end == std::string::npos) end = input.size();
    const std::string record = input.substr(start, end - start);
    start = end + 1;
    const size_t sep = record.find('\x1f');
    if (sep == std::string::npos) continue;
    const std::string path = record.substr(0, sep);
    const std::string content = record.substr(sep + 1, 4096);
    if (!UsablePath(path)) continue;
    if (content.rfind("->", 0) == 0) {
      links.emplace_back(path, content.substr(2));
    } else {
      scratch.Write(path, content);
    }
  }
  // Links last, so that no file is written through one; each points inside the root.
  const fs::path root = fs::path(scratch.Path()).lexically_normal();
  for (const auto& [path, target] : links) {
    if (target.empty() || target.front() == '/') continue;
    const fs::path link = root / path;
    const fs::path resolved = (link.parent_path() / target).lexically_normal();
    const std::string rel = resolved.lexically_relative(root).string();
    if (rel.empty() || rel.rfind("..", 0) == 0) continue;
    std::error_code ec;
    fs::create_directories(link.parent_path(), ec);
    fs::create_symlink(target, link, ec);
  }
}

}  // namespace

TAVRO_FUZZ_TARGET(device_tree) {
  BuildTree(input);
  const std::string root = Scratch().Path();
  for (const devices::VideoCaptureDevice& device : devices::ListVideoCaptureDevices(root)) {
    if (device.node < 0 || device.name.size() > 255 || device.nodePath.rfind(root, 0) != 0) std::abort();
  }
  (void)devices::ListPresentDeviceNames(root);
  for (const devices::NetworkAdapter& adapter : devices::ListNetworkAdapters(root, {})) {
    if (adapter.name.empty() || adapter.addresses.empty()) std::abort();
    if (!adapter.mac.empty() && adapter.mac.size() % 3 != 2) std::abort();  // "XX-XX-..."
  }
  (void)checks::DmiHypervisor(root);
}
