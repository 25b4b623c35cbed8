#include "platform/vision/CascadeModule.h"

#include "platform/os/DynamicLibrary.h"
#include "platform/os/Os.h"

namespace vision {

CascadeModule& CascadeModule::Process() {
  static CascadeModule* module = [] {
    const std::string exe = os::ModulePath();
    const size_t slash = exe.rfind('/');
    return new CascadeModule(slash == std::string::npos ? std::string() : exe.substr(0, slash + 1) + kCascadeModuleFile);
  }();
  return *module;
}

CascadeModule::CascadeModule(std::string path) : path_(std::move(path)) {}

CascadeModule::~CascadeModule() = default;

const CascadeModuleApi* CascadeModule::Api() {
  std::call_once(once_, [this] { Load(); });
  return api_;
}

std::string CascadeModule::Error() {
  std::call_once(once_, [this] { Load(); });
  return error_;
}

void CascadeModule::Load() {
  if (path_.empty() || path_.front() != '/') {
    error_ = "no absolute path for the cascade module";
    return;
  }
  library_ = std::make_unique<os::DynamicLibrary>();
  if (!library_->Load(path_)) {
    error_ = library_->LastError();
  } else if (auto entry = reinterpret_cast<CascadeModuleEntry>(library_->Symbol(kCascadeModuleEntry)); !entry) {
    error_ = std::string("no ") + kCascadeModuleEntry + " in " + path_;
  } else if (!(api_ = entry())) {
    error_ = path_ + " offered no cascade interface";
  }
  if (!api_) library_.reset();
}

}  // namespace vision
