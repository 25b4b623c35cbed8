#include "common/Settings.h"

#include <atomic>
#include <cerrno>
#include <cwctype>
#include <fstream>
#include <sstream>

#include "common/IniFile.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Strings.h"

namespace common {
namespace {

std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

std::wstring Trim(const std::wstring& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::iswspace(s[b])) ++b;
  while (e > b && std::iswspace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// One counter for every instance, so two instances never share a value.
std::atomic<unsigned long> g_loads{0};

}  // namespace

Settings::Settings() : loadCount_(++g_loads) {}

Settings& Settings::Instance() {
  static Settings settings;
  return settings;
}

void Settings::LoadFrom(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  path_ = path;
  loadCount_ = ++g_loads;
  loaded_ = false;
  values_.clear();
}

std::wstring Settings::Path() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return path_.empty() ? GetExeDir() + L"settings.ini" : path_;
}

unsigned long Settings::LoadCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loadCount_;
}

void Settings::EnsureLoaded() const {
  if (loaded_) return;
  loaded_ = true;
  std::wstring file = path_.empty() ? GetExeDir() + L"settings.ini" : path_;
  std::ifstream in(NativePath(file), std::ios::binary);
  if (!in) return;
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::wistringstream text(IniFile::DecodeText(bytes.str()));
  std::wstring line;
  std::wstring section;
  while (std::getline(text, line)) {
    std::wstring t = Trim(line);
    if (t.empty() || t[0] == L';' || t[0] == L'#') continue;
    if (t.front() == L'[' && t.back() == L']') {
      section = Lower(Trim(t.substr(1, t.size() - 2)));
      continue;
    }
    size_t eq = t.find(L'=');
    if (eq == std::wstring::npos) continue;
    values_[section + L"\n" + Lower(Trim(t.substr(0, eq)))] = IniFile::CleanValue(t.substr(eq + 1));
  }
}

std::wstring Settings::GetString(const std::wstring& section, const std::wstring& key,
                                 const std::wstring& fallback) const {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  auto it = values_.find(Lower(section) + L"\n" + Lower(key));
  return it == values_.end() ? fallback : it->second;
}

std::string Settings::GetUtf8(const std::wstring& section, const std::wstring& key, const std::string& fallback) const {
  std::wstring v = GetString(section, key, Utf8ToWide(fallback));
  return WideToUtf8(v);
}

long Settings::GetInt(const std::wstring& section, const std::wstring& key, long fallback, long min, long max) const {
  std::wstring v = GetString(section, key, L"");
  if (v.empty()) return fallback;
  errno = 0;
  wchar_t* end = nullptr;
  long n = std::wcstol(v.c_str(), &end, 10);
  bool whole = end != v.c_str() && *end == L'\0' && errno != ERANGE;
  if (whole && n >= min && n <= max) return n;
  WriteLog(L"app.txt",
           FormatNarrow("fun:[%s],key:[%s/%s],err:[not a number in %ld..%ld, %ld used]\r\n", "common::Settings::GetInt",
                        WideToAnsi(section).c_str(), WideToAnsi(key).c_str(), min, max, fallback));
  return fallback;
}

}  // namespace common
