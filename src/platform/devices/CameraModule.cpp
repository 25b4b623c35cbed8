#include "platform/devices/CameraModule.h"

#include "common/Log.h"
#include "common/Strings.h"

namespace devices {

CameraModule& CameraModule::Process() {
  static CameraModule* module = new CameraModule(os::PathBesideExecutable(kCameraModuleFile));
  return *module;
}

CameraModule::CameraModule(std::string path)
    : module_(std::move(path), kCameraModuleEntry, "camera", [](const std::string& at, const std::string& error) {
        common::WriteLog(L"carmera.txt", common::FormatNarrow("fun:[CameraModule::Load],path:[%s],err:[%s]\r\n",
                                                              at.c_str(), error.c_str()));
      }) {}

bool CameraModule::WriteImage(const std::string& path, const cv::Mat& image) {
  const CameraModuleApi* api = Api();
  return api && api->WriteImage(path.c_str(), image);
}

}  // namespace devices
