#pragma once
// A shared library loaded at run time (dlopen) and released with the object.
#include <string>

namespace os {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Any thread. False when the file is missing or not a loadable library.
  bool Load(const std::string& path);
  // Null when the library is not loaded or lacks the symbol.
  void* Symbol(const std::string& name) const;
  void Unload();
  bool IsLoaded() const { return handle_ != nullptr; }
  const std::string& LastError() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace os
