#pragma once
// Loads the camera module (CameraModuleApi.h) on first use, once per process, from the folder of
// the running executable by its absolute path (os::OwnModule). A module that is missing, is not
// a loadable library or has no entry of this version leaves Api() null: every camera then fails
// to open (the camera code's own failure path) and the reason is written once to the camera log
// "carmera.txt". The program's module stays loaded for
// the process's life (capture threads may still be inside it at exit); another CameraModule
// unloads its library when it is destroyed, so no capture of it may outlive it.
#include <string>

#include "platform/devices/CameraModuleApi.h"
#include "platform/os/OwnModule.h"

namespace devices {

class CameraModule {
 public:
  // The program's module: kCameraModuleFile beside the executable.
  static CameraModule& Process();
  // A module at another path (tests).
  explicit CameraModule(std::string path);
  CameraModule(const CameraModule&) = delete;
  CameraModule& operator=(const CameraModule&) = delete;

  // Any thread; loads on the first call. Null when the module cannot be used.
  const CameraModuleApi* Api() { return module_.Api(); }
  // Why Api() is null (empty while it is not).
  std::string Error() { return module_.Error(); }
  const std::string& Path() const { return module_.Path(); }
  // The module's image writer (CameraModuleApi::WriteImage); false without a module.
  bool WriteImage(const std::string& path, const cv::Mat& image);

 private:
  os::OwnModule<CameraModuleApi> module_;
};

}  // namespace devices
