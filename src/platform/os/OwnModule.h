#pragma once
// A library of the program's own (a module beside the executable), loaded on first use, once, by
// its absolute path: never through the loader's search path, so no LD_LIBRARY_PATH or current
// folder can hand the program another library. Its one entry is a function without arguments
// whose name carries the interface's version and which returns the module's interface. A module
// that is missing, is not a loadable library, lacks the entry or offers no interface leaves Api()
// null with the reason in Error(). The library is unloaded with this object, so nothing of it may
// outlive it; modules of the program live for the process's life.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/os/DynamicLibrary.h"

namespace os {

// `file` in the folder of the running executable (/proc/self/exe); empty when that is unknown.
std::string PathBesideExecutable(const char* file);

template <class Interface>
class OwnModule {
 public:
  using Entry = const Interface* (*)();
  // `what` names the module in the reasons ("camera"); `failed` is told the path and the reason
  // once, when the first use finds the module unusable.
  OwnModule(std::string path, const char* entry, const char* what,
            std::function<void(const std::string& path, const std::string& error)> failed = {})
      : path_(std::move(path)), entry_(entry), what_(what), failed_(std::move(failed)) {}
  OwnModule(const OwnModule&) = delete;
  OwnModule& operator=(const OwnModule&) = delete;

  // Any thread; loads on the first call.
  const Interface* Api() {
    std::call_once(once_, [this] { Load(); });
    return api_;
  }
  // Why Api() is null (empty while it is not).
  std::string Error() {
    std::call_once(once_, [this] { Load(); });
    return error_;
  }
  const std::string& Path() const { return path_; }

 private:
  void Load() {
    if (path_.empty() || path_.front() != '/') {
      error_ = "no absolute path for the " + what_ + " module";
    } else {
      library_ = std::make_unique<DynamicLibrary>();
      if (!library_->Load(path_)) {
        error_ = library_->LastError();
      } else if (auto entry = reinterpret_cast<Entry>(library_->Symbol(entry_)); !entry) {
        error_ = "no " + entry_ + " in " + path_;
      } else if (!(api_ = entry())) {
        error_ = path_ + " offered no " + what_ + " interface";
      }
      if (!api_) library_.reset();
    }
    if (!api_ && failed_) failed_(path_, error_);
  }

  const std::string path_;
  const std::string entry_;
  const std::string what_;
  const std::function<void(const std::string&, const std::string&)> failed_;
  std::once_flag once_;
  std::unique_ptr<DynamicLibrary> library_;
  const Interface* api_ = nullptr;
  std::string error_;
};

}  // namespace os
