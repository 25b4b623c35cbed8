/*
 * Loads a whole INI file, picks its encoding from the bytes, decodes it to wide text and works on
 * the resulting lines. Reading and writing share the same section and key tests, so a written
 * value is found again under the same names. Nothing is cached between calls. The UTF-16
 * conversions rely on a wchar_t that holds a full code point, as on Linux.
 */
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

enum class Encoding { kUtf8, kUtf8Bom, kUtf16Le, kUtf16Be, kNarrow };

// For files without a byte-order mark this test alone separates UTF-8 from the narrow encoding, so
// it is strict. Empty and pure ASCII text pass as UTF-8.
bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many continuation bytes follow; 9 marks a byte that cannot start a
    // sequence, such as 0x80.
    size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
    // Leads 0xC0 and 0xC1 could encode nothing but overlong ASCII, and leads above 0xF4 lie past
    // U+10FFFF.
    if (extra == 9 || (extra == 1 && c < 0xC2) || (extra == 3 && c > 0xF4)) return false;
    // A sequence cut off by the end of the text is invalid; this also keeps the loop below within
    // the string.
    if (extra > 0 && i + extra >= s.size()) return false;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes. E4 BD A0 runs through 0x4 and 0x13D to 0x4F60.
    unsigned long cp = extra == 0 ? c : c & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char n = static_cast<unsigned char>(s[i + k]);
      if ((n & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (n & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

std::wstring Utf16ToWide(const std::string& bytes, size_t start, bool littleEndian) {
  std::wstring out;
  // An odd byte at the end is ignored.
  for (size_t i = start; i + 1 < bytes.size(); i += 2) {
    auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
    unsigned unit = littleEndian ? (b0 | (b1 << 8)) : ((b0 << 8) | b1);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      auto c0 = static_cast<unsigned char>(bytes[i + 2]), c1 = static_cast<unsigned char>(bytes[i + 3]);
      unsigned low = littleEndian ? (c0 | (c1 << 8)) : ((c0 << 8) | c1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of 2 skips
        // the low half, which would otherwise be looked at again as a lone surrogate.
        out.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
        i += 2;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;  // a lone surrogate is dropped
    out.push_back(static_cast<wchar_t>(unit));
  }
  return out;
}

std::string WideToUtf16Le(const std::wstring& text) {
  std::string out;
  auto put = [&out](unsigned unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  };
  for (wchar_t wc : text) {
    auto cp = static_cast<unsigned long>(wc);
    // Reverses the pairing: 0x1F600 less 0x10000 is 0xF600, which splits into D83D and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(static_cast<unsigned>(0xD800 + (cp >> 10)));
      put(static_cast<unsigned>(0xDC00 + (cp & 0x3FF)));
    } else {
      put(static_cast<unsigned>(cp));
    }
  }
  return out;
}

// The marks are tested before validity because the UTF-8 mark is itself valid UTF-8; the other
// order would lose it when the file is rewritten.
Encoding EncodingOf(const std::string& data) {
  if (data.size() >= 2 && data.compare(0, 2, "\xFF\xFE") == 0) return Encoding::kUtf16Le;
  if (data.size() >= 2 && data.compare(0, 2, "\xFE\xFF") == 0) return Encoding::kUtf16Be;
  if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0) return Encoding::kUtf8Bom;
  return ValidUtf8(data) ? Encoding::kUtf8 : Encoding::kNarrow;
}

std::wstring Decode(const std::string& data, Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf16Le:
      return Utf16ToWide(data, 2, true);
    case Encoding::kUtf16Be:
      return Utf16ToWide(data, 2, false);
    case Encoding::kUtf8Bom:
      return Utf8ToWide(data.substr(3));
    case Encoding::kUtf8:
      return Utf8ToWide(data);
    case Encoding::kNarrow:
      return AnsiToWide(data);
  }
  return {};
}

std::vector<std::wstring> SplitLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::wstring line;
  std::wistringstream is(text);
  while (std::getline(is, line)) {
    // Dropping the carriage return here keeps WriteString, which ends lines with CR LF, from
    // doubling it.
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// When the file cannot be opened, lines and encoding keep the caller's values; WriteString relies
// on this for a new file.
bool ReadLines(const std::wstring& path, std::vector<std::wstring>* lines, Encoding* encoding = nullptr) {
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string data = ss.str();
  Encoding e = EncodingOf(data);
  if (encoding) *encoding = e;
  *lines = SplitLines(Decode(data, e));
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
  *value = IniFile::CleanValue(t.substr(eq + 1));
  return true;
}

}  // namespace

std::wstring IniFile::DecodeText(const std::string& bytes) { return Decode(bytes, EncodingOf(bytes)); }

std::wstring IniFile::CleanValue(const std::wstring& raw) {
  // Trimming comes before the quotes are removed, so blanks inside quotes survive. A quote without
  // its partner at the other end stays in the value.
  std::wstring v = Trim(raw);
  if (v.size() >= 2 && (v.front() == L'"' || v.front() == L'\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return v;
}

std::wstring IniFile::ReadString(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                                 const std::wstring& fallback) {
  std::vector<std::wstring> lines;
  if (!ReadLines(path, &lines)) return fallback;
  bool inSection = false;
  for (const auto& line : lines) {
    std::wstring name, k, v;
    if (SectionOf(line, &name)) {
      // Each header sets the flag anew, so a section that appears twice is searched in both places
      // and the first matching key wins.
      inSection = SameName(name, section);
    } else if (inSection && KeyValueOf(line, &k, &v) && SameName(k, key)) {
      return v;
    }
  }
  return fallback;
}

long IniFile::ReadInt(const std::wstring& path, const std::wstring& section, const std::wstring& key, long fallback) {
  std::wstring v = ReadString(path, section, key, L"");
  // An empty value counts as missing: "level=" gives the fallback.
  if (v.empty()) return fallback;
  wchar_t* end = nullptr;
  long n = std::wcstol(v.c_str(), &end, 10);
  // An unmoved end pointer means no number was found: "12abc" gives 12, "abc" the fallback.
  return end == v.c_str() ? fallback : n;
}

bool IniFile::WriteString(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                          const std::wstring& value) {
  std::vector<std::wstring> lines;
  Encoding encoding = Encoding::kUtf8;
  // The result is ignored because a missing file is a normal case: no lines, UTF-8, and the file
  // is created below.
  ReadLines(path, &lines, &encoding);
  bool inSection = false, written = false;
  // Index of the section's last non-blank line, or of its header when nothing follows; -1 while
  // the section has not been found.
  long sectionEnd = -1;
  for (size_t i = 0; i < lines.size() && !written; ++i) {
    std::wstring name, k, v;
    if (SectionOf(lines[i], &name)) {
      // The next header ends the section, so a key of the same name further down is left alone.
      if (inSection) break;
      inSection = SameName(name, section);
      if (inSection) sectionEnd = static_cast<long>(i);
    } else if (inSection) {
      if (KeyValueOf(lines[i], &k, &v) && SameName(k, key)) {
        // The line is rebuilt whole, so it takes the caller's spelling of the key and loses its
        // old spacing and quotes.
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
      // Inserting behind the last non-blank line keeps the gap before the next section. With
      // "[A]", "x=1", "", "[B]" sectionEnd is 1 and the new line lands at index 2, above the blank
      // one.
      lines.insert(lines.begin() + sectionEnd + 1, key + L"=" + value);
    }
  }
  std::ofstream out(NativePath(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  std::wstring text;
  for (const auto& line : lines) text += line + L"\r\n";
  switch (encoding) {
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be:  // written back little-endian, as the system's editors do
      out << "\xFF\xFE" << WideToUtf16Le(text);
      break;
    case Encoding::kUtf8Bom:
      out << "\xEF\xBB\xBF" << WideToUtf8(text);
      break;
    case Encoding::kNarrow:
      out << WideToAnsi(text);
      break;
    case Encoding::kUtf8:
      out << WideToUtf8(text);
      break;
  }
  return static_cast<bool>(out);
}

}  // namespace common
