#pragma once
// INI files as the program's configuration files use them: "[Section]" headers and "key=value"
// lines, section and key names compared without regard to case, values trimmed of blanks and of
// one pair of enclosing quotes (" or ', as the system's profile reader does, so Host="http://x"
// gives http://x). Lines starting with ";" or "#" are comments.
//
// Encoding: a byte-order mark decides (UTF-16 LE, UTF-16 BE, UTF-8); without one the text is
// UTF-8 when it is valid UTF-8, else the locale's narrow encoding (files saved by a Chinese
// editor in GBK). WriteString keeps the encoding the file had (UTF-8 for a new file).
//
// Every call reads (or rewrites) the whole file, so they are safe from any thread for different
// files.
#include <string>

namespace common {

class IniFile {
 public:
  // The value, or fallback when the file, section or key is missing.
  static std::wstring ReadString(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                                 const std::wstring& fallback = L"");
  // Leading decimal digits (with sign) of the value, or fallback.
  static long ReadInt(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                      long fallback = 0);
  // Sets key in section (both created when missing), keeping every other line. False when the
  // file cannot be written.
  static bool WriteString(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                          const std::wstring& value);

  // The text of an INI file's bytes, by the rules above.
  static std::wstring DecodeText(const std::string& bytes);
  // A value as read from a "key=value" line: trimmed, one pair of enclosing quotes removed.
  static std::wstring CleanValue(const std::wstring& raw);
};

}  // namespace common
