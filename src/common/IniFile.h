#pragma once
// INI files as the program's configuration files use them: "[Section]" headers and "key=value"
// lines, UTF-8, section and key names compared without regard to case, values trimmed of blanks.
// Lines starting with ";" or "#" are comments. Every call reads (or rewrites) the whole file, so
// they are safe from any thread for different files.
#include <string>

namespace common {

class IniFile {
 public:
  // The value, or fallback when the file, section or key is missing.
  static std::wstring ReadString(const std::wstring& path, const std::wstring& section,
                                 const std::wstring& key, const std::wstring& fallback = L"");
  // Leading decimal digits (with sign) of the value, or fallback.
  static long ReadInt(const std::wstring& path, const std::wstring& section,
                      const std::wstring& key, long fallback = 0);
  // Sets key in section (both created when missing), keeping every other line. False when the
  // file cannot be written.
  static bool WriteString(const std::wstring& path, const std::wstring& section,
                          const std::wstring& key, const std::wstring& value);
};

}  // namespace common
