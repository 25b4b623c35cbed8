#include "platform/devices/OpenCvCameraModule.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string_view>

#include "platform/devices/OpenCvCapture.h"

namespace devices {

std::unique_ptr<ModuleCapture> OpenCvCameraModule::CreateCapture() const { return std::make_unique<OpenCvCapture>(); }

bool OpenCvCameraModule::WriteImage(const char* path, const cv::Mat& image) const {
  if (image.empty()) return false;
  try {
    return cv::imwrite(path, image);
  } catch (const cv::Exception&) {
    return false;  // no writer for the extension, or the folder is missing
  }
}

}  // namespace devices

// The entry's name is kCameraModuleEntry (CameraModuleApi.h).
static_assert(std::string_view(devices::kCameraModuleEntry) == "TavroCameraModule_v1");
extern "C" __attribute__((visibility("default"))) const devices::CameraModuleApi* TavroCameraModule_v1() {
  static const devices::OpenCvCameraModule module;
  return &module;
}
