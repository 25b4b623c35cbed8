#include "common/IniFile.h"

#include <cwctype>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/Paths.h"
#include "common/Strings.h"

namespace common {
namespace {

std::wstring Trim(const std::wstring& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::iswspace(s[b])) ++b;
  while (e > b && std::iswspace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

bool ReadLines(const std::wstring& path, std::vector<std::wstring>* lines) {
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string data = ss.str();
  if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
  std::string line;
  std::istringstream is(data);
  while (std::getline(is, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(Utf8ToWide(line));
  }
  return true;
}

// Section name of a "[name]" line, or false.
bool SectionOf(const std::wstring& line, std::wstring* name) {
  std::wstring t = Trim(line);
  if (t.size() < 2 || t.front() != L'[' || t.back() != L']') return false;
  *name = Trim(t.substr(1, t.size() - 2));
  return true;
}

bool KeyValueOf(const std::wstring& line, std::wstring* key, std::wstring* value) {
  std::wstring t = Trim(line);
  if (t.empty() || t[0] == L';' || t[0] == L'#') return false;
  size_t eq = t.find(L'=');
  if (eq == std::wstring::npos) return false;
  *key = Trim(t.substr(0, eq));
  *value = Trim(t.substr(eq + 1));
  return true;
}

}  // namespace

std::wstring IniFile::ReadString(const std::wstring& path, const std::wstring& section,
                                 const std::wstring& key, const std::wstring& fallback) {
  std::vector<std::wstring> lines;
  if (!ReadLines(path, &lines)) return fallback;
  bool inSection = false;
  for (const auto& line : lines) {
    std::wstring name, k, v;
    if (SectionOf(line, &name)) {
      inSection = SameName(name, section);
    } else if (inSection && KeyValueOf(line, &k, &v) && SameName(k, key)) {
      return v;
    }
  }
  return fallback;
}

long IniFile::ReadInt(const std::wstring& path, const std::wstring& section,
                      const std::wstring& key, long fallback) {
  std::wstring v = ReadString(path, section, key, L"");
  if (v.empty()) return fallback;
  wchar_t* end = nullptr;
  long n = std::wcstol(v.c_str(), &end, 10);
  return end == v.c_str() ? fallback : n;
}

bool IniFile::WriteString(const std::wstring& path, const std::wstring& section,
                          const std::wstring& key, const std::wstring& value) {
  std::vector<std::wstring> lines;
  ReadLines(path, &lines);
  bool inSection = false, written = false;
  long sectionEnd = -1;
  for (size_t i = 0; i < lines.size() && !written; ++i) {
    std::wstring name, k, v;
    if (SectionOf(lines[i], &name)) {
      if (inSection) break;
      inSection = SameName(name, section);
      if (inSection) sectionEnd = static_cast<long>(i);
    } else if (inSection) {
      if (KeyValueOf(lines[i], &k, &v) && SameName(k, key)) {
        lines[i] = key + L"=" + value;
        written = true;
      } else if (!Trim(lines[i]).empty()) {
        sectionEnd = static_cast<long>(i);
      }
    }
  }
  if (!written) {
    if (sectionEnd < 0) {
      lines.push_back(L"[" + section + L"]");
      lines.push_back(key + L"=" + value);
    } else {
      lines.insert(lines.begin() + sectionEnd + 1, key + L"=" + value);
    }
  }
  std::ofstream out(NativePath(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (const auto& line : lines) out << WideToUtf8(line) << "\r\n";
  return static_cast<bool>(out);
}

}  // namespace common
