/*
 * Joins the update's fields and the running executable's path into one argument and starts the
 * updater with it.
 */
#include "update/UpdaterLaunch.h"

#include "common/Paths.h"
#include "common/Strings.h"
#include "platform/os/Os.h"

namespace update {

std::wstring UpdaterArgument(const std::wstring& name, const std::wstring& version, const std::wstring& downloadUrl) {
  std::wstring exe = common::Utf8ToWide(os::ModulePath());
  // The executable's path comes last, after three fields that CheckUpdateOffer requires to be free
  // of "|".
  return name + L"|" + version + L"|" + downloadUrl + L"|" + exe;
}

bool LaunchUpdater(const std::wstring& name, const std::wstring& version, const std::wstring& downloadUrl) {
  const std::wstring path = common::GetExeDir() + L"TavroWebExamSystemUpdate";
  if (!common::FileExists(path)) return false;
  const std::string program = common::NativePath(path);
  std::string error;
  // program is given twice, as the file to start and as argv[0].
  return os::Spawn(program, {program, common::WideToUtf8(UpdaterArgument(name, version, downloadUrl))}, &error) > 0;
}

}  // namespace update
