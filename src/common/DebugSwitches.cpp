/*
 * Holds two process-wide flags, sets them from an INI file and lets one of them gate the debugger
 * echo.
 */
#include "common/DebugSwitches.h"

#include "common/IniFile.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "platform/os/Os.h"

namespace common {

std::atomic<bool> g_imVerboseLog{false};
std::atomic<bool> g_debugOutputEcho{false};

void DebugEcho(const std::string& text) {
  // Testing the switch first spares the password removal while the echo is off.
  if (g_debugOutputEcho.load()) os::DebugOutput(RemovePasswords(text));
}

void ReadDebugSwitches(const std::wstring& file) {
  if (FileExists(file)) {
    g_imVerboseLog = IniFile::ReadInt(file, L"DEBUG_LEVEL", L"easemob_level", 0) != 0;
    g_debugOutputEcho = IniFile::ReadInt(file, L"DEBUG_LEVEL", L"output_level", 0) != 0;
  } else {
    g_imVerboseLog = false;
    g_debugOutputEcho = false;
    // This call creates the file and section; the next adds its key to them.
    IniFile::WriteString(file, L"DEBUG_LEVEL", L"easemob_level", L"0");
    IniFile::WriteString(file, L"DEBUG_LEVEL", L"output_level", L"0");
  }
}

}  // namespace common
