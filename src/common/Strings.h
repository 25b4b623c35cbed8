#pragma once
// Text conversions and formatting shared by the whole program.
//
// "Wide" text is std::wstring (paths and user-visible text). "ANSI" text is narrow text in the
// encoding of the process locale (setlocale(LC_ALL, "") at start): GBK on a zh_CN.GBK desktop,
// UTF-8 on a UTF-8 desktop. UTF-8 conversions are exact. Every function may be called from any
// thread; none throws. Bytes that cannot be converted are dropped.
#include <cstdarg>
#include <string>

namespace common {

std::string WideToAnsi(const std::wstring& text);
std::wstring AnsiToWide(const std::string& text);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
std::string Utf8ToAnsi(const std::string& text);
std::string AnsiToUtf8(const std::string& text);

// printf-style formatting into a string of exactly the needed length. A null format or a
// formatting error gives an empty string. In FormatWide, %ls is a wide argument (as glibc reads
// wide formats; %s there is a narrow argument).
std::string FormatNarrow(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::wstring FormatWide(const wchar_t* format, ...);
std::string FormatNarrowV(const char* format, va_list args);
std::wstring FormatWideV(const wchar_t* format, va_list args);

// Replaces every occurrence of from, left to right, continuing after each inserted replacement.
// Nothing happens when from is empty or equal to to.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);
std::wstring ReplaceAll(std::wstring text, const std::wstring& from, const std::wstring& to);

// Keeps 0-9, a-z, A-Z, "/" and "."; every other byte becomes %XX (upper-case hex). A blank is %20.
std::string UrlEncode(const std::string& text);

}  // namespace common
