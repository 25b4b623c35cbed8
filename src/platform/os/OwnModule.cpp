/*
 * Joins a file name to the executable's folder: /opt/a/prog and x.so give /opt/a/x.so.
 */
#include "platform/os/OwnModule.h"

#include "platform/os/Os.h"

namespace os {

std::string PathBesideExecutable(const char* file) {
  const std::string exe = ModulePath();
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1) + file;
}

}  // namespace os
