#pragma once
// The camera module's API (CameraModuleApi.h) over OpenCV's videoio and imgcodecs. Built into
// libTavroCamera.so only; the module's one exported symbol is its entry, kCameraModuleEntry.
#include "platform/devices/CameraModuleApi.h"

namespace devices {

class OpenCvCameraModule : public CameraModuleApi {
 public:
  std::unique_ptr<ModuleCapture> CreateCapture() const override;
  bool WriteImage(const char* path, const cv::Mat& image) const override;
};

}  // namespace devices
