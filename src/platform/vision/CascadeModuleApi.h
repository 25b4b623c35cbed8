#pragma once
// What the cascade module (libTavroCascade.so, beside the program) offers: OpenCV's cascade
// classifier (the face cascade of FaceDetector). OpenCV's object detection library pulls in its
// neural-network, calibration and feature libraries with protobuf and LAPACK (some 17,000
// symbol relocations in 11 libraries), which cost every start of the program ~9 ms of the
// loader's time when linked into it; the module is loaded on the first face detector's Load
// instead (CascadeModule.h), as the camera module is on the first camera use.
//
// The module exports one C function, kCascadeModuleEntry, returning its CascadeModuleApi
// (static, never freed). The entry's name carries the interface's version: a module of another
// version has no such symbol and is refused. Module and program share libopencv_core (cv::Mat,
// cv::Rect and cv::Exception cross the boundary) and the C++ runtime.
#include <memory>

#include "platform/vision/ModuleCascade.h"

namespace vision {

class CascadeModuleApi {
 public:
  virtual ~CascadeModuleApi() = default;
  virtual std::unique_ptr<ModuleCascade> CreateCascade() const = 0;
};

inline constexpr const char* kCascadeModuleFile = "libTavroCascade.so";
inline constexpr const char* kCascadeModuleEntry = "TavroCascadeModule_v1";
using CascadeModuleEntry = const CascadeModuleApi* (*)();

}  // namespace vision
