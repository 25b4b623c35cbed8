/*
 * Implements the module's interface: captures are new OpenCvCapture objects owned by the caller,
 * and images are encoded in memory before the file is touched. An encoding failure therefore
 * leaves an existing file as it was, whereas a failed write removes it. The exported entry hands
 * out one static instance.
 */
#include "platform/devices/OpenCvCameraModule.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string_view>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/devices/OpenCvCapture.h"

namespace devices {

std::unique_ptr<ModuleCapture> OpenCvCameraModule::CreateCapture() const { return std::make_unique<OpenCvCapture>(); }

bool OpenCvCameraModule::WriteImage(const char* path, const cv::Mat& image) const {
  if (image.empty()) return false;
  const char* dot = std::strrchr(path, '.');
  // A dot inside a folder name is no extension: "/a.b/c" gives ".b/c", which contains a slash.
  if (!dot || std::strchr(dot, '/')) return false;
  std::vector<uchar> bytes;
  try {
    if (!cv::imencode(dot, image, bytes)) return false;
  } catch (const cv::Exception&) {
    return false;  // no writer for the extension
  }
  // Camera pictures show the candidate: this account's alone (imwrite would follow the umask).
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  // The mode given to open applies only to a newly created file, so fchmod also narrows one that
  // already existed.
  if (fd < 0) return false;
  ::fchmod(fd, 0600);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // close comes first in the condition so that the descriptor is closed even after a short write.
  const bool ok = ::close(fd) == 0 && done == bytes.size();
  if (!ok) ::unlink(path);
  return ok;
}

}  // namespace devices

// The entry's name is kCameraModuleEntry (CameraModuleApi.h).
static_assert(std::string_view(devices::kCameraModuleEntry) == "TavroCameraModule_v1");
extern "C" __attribute__((visibility("default"))) const devices::CameraModuleApi* TavroCameraModule_v1() {
  static const devices::OpenCvCameraModule module;
  return &module;
}
