/*
 * Converts text between the locale's encoding, UTF-8 and wide strings, formats printf-style text,
 * and replaces or percent-encodes substrings. The four basic conversions go through Convert, which
 * works on raw bytes; those that yield wide text then repack the bytes with BytesToWide.
 * Utf8ToAnsi and AnsiToUtf8 chain two of them through wide text. The locale conversions depend on
 * the process locale at the moment of the call, so setlocale must run before the first one.
 */
#include "common/Strings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iconv.h>
#include <langinfo.h>
#include <vector>

namespace common {
namespace {

// Converts between two iconv encodings; unconvertible input bytes are skipped.
std::string Convert(const char* to, const char* from, const char* data, size_t size) {
  std::string out;
  if (size == 0) return out;
  iconv_t cd = iconv_open(to, from);
  // An encoding pair iconv does not know gives an empty string, which the caller cannot tell from
  // empty input.
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  // Sized so that one pass is normally enough: 5 ASCII bytes become 20 bytes of 4-byte wchar_t,
  // and the buffer holds 36.
  std::vector<char> buffer(size * 4 + 16);
  char* in = const_cast<char*>(data);
  size_t inLeft = size;
  while (inLeft > 0) {
    // Each pass starts again at the front of the buffer, since the previous pass's output is
    // already appended to out. After E2BIG, iconv has moved in and inLeft past what it converted,
    // so the loop simply resumes there.
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer.data(), buffer.size() - outLeft);
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one input byte and go on.
      ++in;
      --inLeft;
    }
  }
  char* outPtr = buffer.data();
  size_t outLeft = buffer.size();
  // A null input makes iconv write any closing shift sequence; without it, text in a stateful
  // encoding could end in the wrong state.
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer.data(), buffer.size() - outLeft);
  iconv_close(cd);
  return out;
}

const char* AnsiCodeset() {
  const char* cs = nl_langinfo(CODESET);
  // The "C" locale reports ANSI_X3.4-1968; treat it as UTF-8 so Chinese text survives.
  if (!cs || !*cs || std::string(cs) == "ANSI_X3.4-1968") return "UTF-8";
  return cs;
}

std::wstring BytesToWide(const std::string& bytes) {
  // The division drops an incomplete last character: 10 bytes with a 4-byte wchar_t give 2
  // characters.
  std::wstring out(bytes.size() / sizeof(wchar_t), L'\0');
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(wchar_t));
  return out;
}

}  // namespace

std::string WideToAnsi(const std::wstring& text) {
  return Convert(AnsiCodeset(), "WCHAR_T", reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

std::wstring AnsiToWide(const std::string& text) {
  return BytesToWide(Convert("WCHAR_T", AnsiCodeset(), text.data(), text.size()));
}

std::wstring Utf8ToWide(const std::string& text) {
  return BytesToWide(Convert("WCHAR_T", "UTF-8", text.data(), text.size()));
}

std::string WideToUtf8(const std::wstring& text) {
  return Convert("UTF-8", "WCHAR_T", reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

std::string Utf8ToAnsi(const std::string& text) { return WideToAnsi(Utf8ToWide(text)); }
std::string AnsiToUtf8(const std::string& text) { return WideToUtf8(AnsiToWide(text)); }

// Formats twice: once to measure, once to write. Measuring uses a copy because vsnprintf consumes
// its va_list; the second call consumes args itself, so a caller needing args again must copy it
// first. For "%d" with 42, needed is 2, the buffer is 3 with the terminator, and the result is cut
// back to 2.
std::string FormatNarrowV(const char* format, va_list args) {
  if (!format) return {};
  va_list copy;
  va_copy(copy, args);
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed < 0) return {};
  std::string out(static_cast<size_t>(needed) + 1, '\0');
  if (std::vsnprintf(out.data(), out.size(), format, args) < 0) return {};
  out.resize(static_cast<size_t>(needed));
  return out;
}

std::string FormatNarrow(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatNarrowV(format, args);
  va_end(args);
  return out;
}

std::wstring FormatWideV(const wchar_t* format, va_list args) {
  if (!format) return {};
  // vswprintf cannot measure; grow until the text fits (it fails with -1 while too small).
  for (size_t size = 256; size <= (1u << 24); size *= 4) {
    std::wstring out(size, L'\0');
    va_list copy;
    va_copy(copy, args);
    // Cleared so that an EILSEQ left by an earlier call is not mistaken for a failure of this one.
    errno = 0;
    int written = std::vswprintf(out.data(), size, format, copy);
    va_end(copy);
    if (written >= 0 && static_cast<size_t>(written) < size) {
      out.resize(static_cast<size_t>(written));
      return out;
    }
    // An argument that cannot be converted fails at any size, so growing further is pointless.
    if (written < 0 && errno == EILSEQ) return {};
  }
  return {};
}

std::wstring FormatWide(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring out = FormatWideV(format, args);
  va_end(args);
  return out;
}

// The search resumes after the inserted text, so replacing "a" with "aa" ends instead of matching
// its own output. Matches formed by a removal are not revisited: deleting "ab" from "aabb" leaves
// "ab".
template <typename S>
static S ReplaceAllT(S text, const S& from, const S& to) {
  if (from.empty() || from == to) return text;
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != S::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
  return text;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  return ReplaceAllT(std::move(text), from, to);
}
std::wstring ReplaceAll(std::wstring text, const std::wstring& from, const std::wstring& to) {
  return ReplaceAllT(std::move(text), from, to);
}

std::string UrlEncode(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // The byte must be unsigned: 0xE4 then gives the indexes 14 and 4, hence "%E4", where a signed
  // char would index before the table. A percent sign is encoded too, so text that is already
  // encoded changes again.
  for (unsigned char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/' || c == '.') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xF]);
    }
  }
  return out;
}

}  // namespace common
