#include "common/ServerAddress.h"

#include "common/IniFile.h"
#include "common/Paths.h"

namespace common {

std::wstring ReadServerAddress(const std::wstring& fileName, bool allowEmptyPath) {
  std::wstring file = GetExeDir() + L"conf_ini/" + fileName;
  std::wstring host = IniFile::ReadString(file, L"URL", L"Host");
  if (host.empty()) return L"";
  std::wstring port = IniFile::ReadString(file, L"PORT", L"Port");
  std::wstring path = IniFile::ReadString(file, L"PATH", L"Path");
  if (path.empty() && !allowEmptyPath) return L"";
  std::wstring result = host;
  if (!port.empty()) result += L":" + port;
  return result + path;
}

}  // namespace common
