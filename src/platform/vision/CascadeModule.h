#pragma once
// Loads the cascade module (CascadeModuleApi.h) on first use, once per process, from the folder
// of the running executable by its absolute path (os::OwnModule). A module that is missing, is not a loadable library
// or has no entry of this version leaves Api() null, and every face detector's Load then fails with the reason. The
// program's module stays loaded for the process's life; another CascadeModule unloads its library when it is destroyed,
// so no classifier of it may outlive it.
#include <string>

#include "platform/os/OwnModule.h"
#include "platform/vision/CascadeModuleApi.h"

namespace vision {

class CascadeModule {
 public:
  // The program's module: kCascadeModuleFile beside the executable.
  static CascadeModule& Process();
  // A module at another path (tests).
  explicit CascadeModule(std::string path);
  CascadeModule(const CascadeModule&) = delete;
  CascadeModule& operator=(const CascadeModule&) = delete;

  // Any thread; loads on the first call. Null when the module cannot be used.
  const CascadeModuleApi* Api() { return module_.Api(); }
  // Why Api() is null (empty while it is not).
  std::string Error() { return module_.Error(); }
  const std::string& Path() const { return module_.Path(); }

 private:
  os::OwnModule<CascadeModuleApi> module_;
};

}  // namespace vision
