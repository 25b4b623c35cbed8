#include "platform/devices/CameraModule.h"

#include "common/Log.h"
#include "common/Strings.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/Os.h"

namespace devices {

CameraModule& CameraModule::Process() {
  static CameraModule* module = [] {
    const std::string exe = os::ModulePath();
    const size_t slash = exe.rfind('/');
    return new CameraModule(slash == std::string::npos ? std::string() : exe.substr(0, slash + 1) + kCameraModuleFile);
  }();
  return *module;
}

CameraModule::CameraModule(std::string path) : path_(std::move(path)) {}

CameraModule::~CameraModule() = default;

const CameraModuleApi* CameraModule::Api() {
  std::call_once(once_, [this] { Load(); });
  return api_;
}

std::string CameraModule::Error() {
  std::call_once(once_, [this] { Load(); });
  return error_;
}

bool CameraModule::WriteImage(const std::string& path, const cv::Mat& image) {
  const CameraModuleApi* api = Api();
  return api && api->WriteImage(path.c_str(), image);
}

void CameraModule::Load() {
  if (path_.empty() || path_.front() != '/') {
    error_ = "no absolute path for the camera module";
  } else {
    library_ = std::make_unique<os::DynamicLibrary>();
    if (!library_->Load(path_)) {
      error_ = library_->LastError();
    } else if (auto entry = reinterpret_cast<CameraModuleEntry>(library_->Symbol(kCameraModuleEntry)); !entry) {
      error_ = std::string("no ") + kCameraModuleEntry + " in " + path_;
    } else if (!(api_ = entry())) {
      error_ = path_ + " offered no camera interface";
    }
    if (!api_) library_.reset();
  }
  if (!api_) {
    common::WriteLog(L"carmera.txt", common::FormatNarrow("fun:[CameraModule::Load],path:[%s],err:[%s]\r\n",
                                                          path_.c_str(), error_.c_str()));
  }
}

}  // namespace devices
