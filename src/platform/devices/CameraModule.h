#pragma once
// Loads the camera module (CameraModuleApi.h) on first use, once per process, from the folder of
// the running executable (/proc/self/exe) by its absolute path: never through the loader's
// search path, so no LD_LIBRARY_PATH or current folder can hand the program another library.
// A module that is missing, is not a loadable library or has no entry of this version leaves
// Api() null: every camera then fails to open (the camera code's own failure path) and the
// reason is written once to the camera log "carmera.txt". The program's module stays loaded for
// the process's life (capture threads may still be inside it at exit); another CameraModule
// unloads its library when it is destroyed, so no capture of it may outlive it.
#include <memory>
#include <mutex>
#include <string>

#include "platform/devices/CameraModuleApi.h"

namespace os {
class DynamicLibrary;
}

namespace devices {

class CameraModule {
 public:
  // The program's module: kCameraModuleFile beside the executable.
  static CameraModule& Process();
  // A module at another path (tests).
  explicit CameraModule(std::string path);
  ~CameraModule();
  CameraModule(const CameraModule&) = delete;
  CameraModule& operator=(const CameraModule&) = delete;

  // Any thread; loads on the first call. Null when the module cannot be used.
  const CameraModuleApi* Api();
  // Why Api() is null (empty while it is not, or before the first call).
  std::string Error();
  const std::string& Path() const { return path_; }
  // The module's image writer (CameraModuleApi::WriteImage); false without a module.
  bool WriteImage(const std::string& path, const cv::Mat& image);

 private:
  void Load();

  const std::string path_;
  std::once_flag once_;
  std::unique_ptr<os::DynamicLibrary> library_;
  const CameraModuleApi* api_ = nullptr;
  std::string error_;
};

}  // namespace devices
