/*
 * Checks text conversion between UTF-8, wide strings and the locale's own charset, plus
 * formatting, replacement and URL encoding. Table-driven tests print the input when a case fails.
 * The ANSI test switches the process-wide locale and puts it back as its last step.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "common/Strings.h"

using namespace common;

TEST(Strings, Utf8RoundTrip) {
  struct Case {
    std::string utf8;
    std::wstring wide;
  };
  const Case cases[] = {
      {"", L""},
      {"abc", L"abc"},
      {"时间:考试", L"时间:考试"},
      {"\xF0\x9F\x98\x80", L"\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;
    EXPECT_EQ(WideToUtf8(c.wide), c.utf8) << c.utf8;
  }
}

TEST(Strings, AnsiFollowsLocaleCodeset) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string that old points to.
  std::string saved = old ? old : "C";
  ASSERT_NE(std::setlocale(LC_ALL, "zh_CN.GBK"), nullptr) << "zh_CN.GBK locale missing";
  EXPECT_EQ(WideToAnsi(L"时间"), "\xCA\xB1\xBC\xE4");
  EXPECT_EQ(AnsiToWide("\xCA\xB1\xBC\xE4"), L"时间");
  EXPECT_EQ(Utf8ToAnsi("时间"), "\xCA\xB1\xBC\xE4");
  EXPECT_EQ(AnsiToUtf8("\xCA\xB1\xBC\xE4"), "时间");
  ASSERT_NE(std::setlocale(LC_ALL, "zh_CN.UTF-8"), nullptr);
  EXPECT_EQ(WideToAnsi(L"时间"), "时间");
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(Strings, BadBytesAreDroppedNotFatal) {
  // The literal is split because a hex escape takes every hex digit that follows: "\xFFb" would be
  // one escape, not 0xFF and then 'b'.
  EXPECT_EQ(Utf8ToWide("a\xFF"
                       "b"),
            L"ab");
}

TEST(Strings, Format) {
  EXPECT_EQ(FormatNarrow("fun:[%s],code:[%d]\r\n", "X::Y", 7), "fun:[X::Y],code:[7]\r\n");
  EXPECT_EQ(FormatNarrow(nullptr), "");
  std::string big(5000, 'x');
  // 5000 characters plus "!" make 5001, so long output must not be cut.
  EXPECT_EQ(FormatNarrow("%s!", big.c_str()).size(), 5001u);
  EXPECT_EQ(FormatWide(L"%ls-%d", L"考试", 3), L"考试-3");
  EXPECT_EQ(FormatWide(nullptr), L"");
  std::wstring wbig(3000, L'y');
  EXPECT_EQ(FormatWide(L"%ls", wbig.c_str()), wbig);
}

TEST(Strings, ReplaceAll) {
  struct Case {
    std::string text, from, to, expected;
  };
  const Case cases[] = {
      {"a/b/c", "/", "\\", "a\\b\\c"}, {"aaa", "a", "aa", "aaaaaa"},  // continues after the inserted text
      {"abc", "b", "b", "abc"},        {"abc", "", "x", "abc"},      {"", "a", "b", ""}, {"xyxy", "xy", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.expected) << c.text;
  EXPECT_EQ(ReplaceAll(std::wstring(L"路径/文件"), L"/", L"\\"), L"路径\\文件");
}

TEST(Strings, UrlEncode) {
  struct Case {
    std::string in, out;
  };
  // '/' and '.' pass through, while '-', '_' and '~' are escaped. The explicit length 2 keeps the
  // leading NUL, where a plain C string would end.
  const Case cases[] = {
      {"a b/c.d-e", "a%20b/c.d%2De"}, {"_~+&=?", "%5F%7E%2B%26%3D%3F"},     {"AZaz09", "AZaz09"},
      {"\xE5\xBC\xA0", "%E5%BC%A0"},  {std::string("\0\xFF", 2), "%00%FF"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
}
