/*
 * Owns one dlopen handle: Load closes the previous library before opening the next, and Unload or
 * the destructor closes the current one.
 */
#include "platform/os/DynamicLibrary.h"

#include <dlfcn.h>

namespace os {

DynamicLibrary::~DynamicLibrary() { Unload(); }

bool DynamicLibrary::Load(const std::string& path) {
  Unload();
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    // dlerror may return null, from which no std::string can be built.
    const char* e = ::dlerror();
    error_ = e ? e : "dlopen failed";
  }
  return handle_ != nullptr;
}

void* DynamicLibrary::Symbol(const std::string& name) const {
  return handle_ ? ::dlsym(handle_, name.c_str()) : nullptr;
}

void DynamicLibrary::Unload() {
  if (handle_) ::dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace os
