#pragma once
// The program's settings: settings.ini beside the executable, one section per service, read once
// on first use. Every address, key and pass phrase that is "a setting" comes from here, with the
// built-in default where none is configured. Values are never logged. Any thread. The file is an
// INI file read as IniFile reads one (encoding, quotes).
#include <map>
#include <mutex>
#include <string>

namespace common {

class Settings {
 public:
  static Settings& Instance();

  std::wstring GetString(const std::wstring& section, const std::wstring& key, const std::wstring& fallback) const;
  std::string GetUtf8(const std::wstring& section, const std::wstring& key, const std::string& fallback) const;
  // A numeric setting always has its range: a value that is not a whole decimal number or lies
  // outside [min, max] gives fallback, and one line in "app.txt" names the key and the range.
  long GetInt(const std::wstring& section, const std::wstring& key, long fallback, long min, long max) const;

  // Reads another file in place of settings.ini (tests, tools); an empty path goes back to
  // settings.ini beside the executable at the next use.
  void LoadFrom(const std::wstring& path);
  std::wstring Path() const;
  // Changes with every LoadFrom and differs between instances: what was read from the settings
  // before is still valid while it stays the same.
  unsigned long LoadCount() const;

 private:
  Settings();
  void EnsureLoaded() const;

  mutable std::mutex mutex_;
  mutable bool loaded_ = false;
  std::wstring path_;
  unsigned long loadCount_;
  mutable std::map<std::wstring, std::wstring> values_;  // "section\nkey" (lower case) -> value
};

}  // namespace common
