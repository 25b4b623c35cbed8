#include "store/MachineCode.h"

#include <cstdio>

#include "common/DebugSwitches.h"
#include "common/Md5.h"
#include "common/Paths.h"
#include "common/Strings.h"
#include "platform/os/DynamicLibrary.h"

namespace store {
namespace {

constexpr const wchar_t* kLibraryName = L"libHwStamp.so";

}  // namespace

std::wstring GetMachineCode(std::wstring* notice) {
  auto tell = [notice](const wchar_t* text) {
    if (notice) *notice = text;
  };
  if (notice) notice->clear();
  using HwStampFunction = const char* (*)();
  os::DynamicLibrary library;
  if (!library.Load(common::NativePath(common::GetExeDir() + kLibraryName)))
    common::DebugEcho("GetMachineCode: " + library.LastError() + "\n");
  auto hwStamp = reinterpret_cast<HwStampFunction>(library.Symbol("HwStamp"));
  if (!hwStamp) {
    library.Unload();
    tell(L"获取函数地址失败！");
    return L"";
  }
  const char* answer = hwStamp();
  if (!answer) {
    library.Unload();
    tell(L"函数返回值char* 为空！");
    return L"";
  }
  // The text lives in the library's static buffer: copy it before the library goes.
  char buffer[260];
  std::snprintf(buffer, sizeof buffer, "%s", answer);
  if (buffer[0] == '\0') {
    tell(L"获取的机器码为空！");
    library.Unload();
    return L"";
  }
  std::wstring code = common::Utf8ToWide(common::Md5Hex(buffer));
  library.Unload();
  return code;
}

}  // namespace store
