#pragma once
#include <string>

namespace common {

// Reads GetExeDir() + "conf_ini/" + fileName: [URL] Host, [PORT] Port, [PATH] Path. Empty Host
// gives "". An empty Path gives "" unless allowEmptyPath. Otherwise Host, ":" + Port when Port is
// non-empty, then Path, with no other separator. Any thread.
std::wstring ReadServerAddress(const std::wstring& fileName, bool allowEmptyPath);

}  // namespace common
