#pragma once
// Loads the cascade module (CascadeModuleApi.h) on first use, once per process, from the folder
// of the running executable (/proc/self/exe) by its absolute path: never through the loader's
// search path, so no LD_LIBRARY_PATH or current folder can hand the program another library.
// A module that is missing, is not a loadable library or has no entry of this version leaves
// Api() null, and every face detector's Load then fails with the reason. The program's module
// stays loaded for the process's life; another CascadeModule unloads its library when it is
// destroyed, so no classifier of it may outlive it.
#include <memory>
#include <mutex>
#include <string>

#include "platform/vision/CascadeModuleApi.h"

namespace os {
class DynamicLibrary;
}

namespace vision {

class CascadeModule {
 public:
  // The program's module: kCascadeModuleFile beside the executable.
  static CascadeModule& Process();
  // A module at another path (tests).
  explicit CascadeModule(std::string path);
  ~CascadeModule();
  CascadeModule(const CascadeModule&) = delete;
  CascadeModule& operator=(const CascadeModule&) = delete;

  // Any thread; loads on the first call. Null when the module cannot be used.
  const CascadeModuleApi* Api();
  // Why Api() is null (empty while it is not).
  std::string Error();
  const std::string& Path() const { return path_; }

 private:
  void Load();

  const std::string path_;
  std::once_flag once_;
  std::unique_ptr<os::DynamicLibrary> library_;
  const CascadeModuleApi* api_ = nullptr;
  std::string error_;
};

}  // namespace vision
