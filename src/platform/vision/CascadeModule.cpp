/*
 * Hands the cascade file and entry names to the generic loader; the shared instance is never
 * deleted.
 */
#include "platform/vision/CascadeModule.h"

namespace vision {

CascadeModule& CascadeModule::Process() {
  static CascadeModule* module = new CascadeModule(os::PathBesideExecutable(kCascadeModuleFile));
  return *module;
}

CascadeModule::CascadeModule(std::string path) : module_(std::move(path), kCascadeModuleEntry, "cascade") {}

}  // namespace vision
