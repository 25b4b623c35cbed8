#pragma once
// What the camera module (libTavroCamera.so, beside the program) offers: OpenCV's video capture
// and its image writer. Both pull in OpenCV's video and image-file back ends (FFmpeg, GStreamer,
// GDAL, ... about 250 libraries), which cost every start of the program a fifth of a second and
// tens of MB when linked into it; the module is loaded on the first camera use instead
// (CameraModule.h).
//
// The module exports one C function, kCameraModuleEntry, returning its CameraModuleApi (static,
// never freed). The entry's name carries the interface's version: a module of another version
// has no such symbol and is refused rather than called through a different layout. Module and
// program share libopencv_core (cv::Mat crosses the boundary) and the C++ runtime.
#include <memory>

#include "platform/devices/ModuleCapture.h"

namespace devices {

class CameraModuleApi {
 public:
  virtual ~CameraModuleApi() = default;
  virtual std::unique_ptr<ModuleCapture> CreateCapture() const = 0;
  // OpenCV's image writer with its default parameters, the format from the file's extension.
  // False when it wrote nothing (unknown extension, folder missing, empty image).
  virtual bool WriteImage(const char* path, const cv::Mat& image) const = 0;
};

inline constexpr const char* kCameraModuleFile = "libTavroCamera.so";
inline constexpr const char* kCameraModuleEntry = "TavroCameraModule_v1";
using CameraModuleEntry = const CameraModuleApi* (*)();

}  // namespace devices
