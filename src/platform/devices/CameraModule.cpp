#include "platform/devices/CameraModule.h"

#include <opencv2/core/utils/logger.hpp>

#include "common/Log.h"
#include "common/Strings.h"
#include "platform/os/Os.h"

namespace devices {

CameraModule& CameraModule::Process() {
  static CameraModule* module = [] {
    // OpenCV's own log lines (a back end that cannot open a source, GStreamer's complaints while
    // the camera is looked for) are diagnostics: on the console only with the debug output. The
    // reasons the program acts on go to carmera.txt as before.
    cv::utils::logging::setLogLevel(os::DebugOutputOn() ? cv::utils::logging::LOG_LEVEL_WARNING
                                                        : cv::utils::logging::LOG_LEVEL_SILENT);
    return new CameraModule(os::PathBesideExecutable(kCameraModuleFile));
  }();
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
