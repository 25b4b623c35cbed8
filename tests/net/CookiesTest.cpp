/*
 * Checks the way of login cookies from raw response headers to the Cookie line of a later request.
 * Header text is split into name and value pairs, the Set-Cookie values are parsed into list
 * entries, and the list is joined again as "name=value;" items. Most tests use a list of their
 * own, but ReplaceLoginCookies and ClearLoginCookies work on the one shared LoginCookieList. Tests
 * that fill the shared list therefore leave it cleared, and the last of them reads it from a
 * second thread while it changes.
 */
#include <gtest/gtest.h>

#include <thread>

#include "net/CurlInterface.h"
#include "net/LoginCookies.h"

namespace net {
namespace {

// The value starts with a blank because header values keep the one after the colon. It must not
// end up in the cookie's name.
TEST(ParseSetCookie, NameValueAndAttributes) {
  LoginCookies list;
  ParseSetCookie(" sid=abc; Path=/; Domain=.example; HttpOnly", list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "sid");
  EXPECT_EQ(list[0].value, "abc");
  EXPECT_EQ(list[0].path, "/");
  EXPECT_EQ(list[0].domain, ".example");
  EXPECT_EQ(list[0].httpOnly, 1);
  EXPECT_EQ(list[0].secure, 0);
  EXPECT_EQ(list[0].hasExpires, 0);
}

// One header value yields at most one cookie, wherever its pair stands among the attributes.
// Blanks around the name are dropped but those in the value stay: "x = y z " gives "x" and " y z
// ". A line break ends a part just as a semicolon does, and a pair without a name gives nothing.
TEST(ParseSetCookie, EdgeCases) {
  struct Case {
    const char* value;
    size_t count;
    const char* name;
    const char* cookieValue;
  } cases[] = {
      {"Expires=Wed, 21 Oct 2026 07:28:00 GMT; A=1", 1, "A", "1"},
      {"path=/x; b=2", 1, "b", "2"},
      {"Path=/; Secure", 0, "", ""},
      {";;  ;", 0, "", ""},
      {"a=1; b=2", 1, "b", "2"},  // a later pair replaces the earlier one
      {"x = y z ;HTTPONLY", 1, "x", " y z "},
      {"t=1\r\nPath=/p", 1, "t", "1"},
      {"=v", 0, "", ""},
  };
  for (const Case& c : cases) {
    LoginCookies list;
    ParseSetCookie(c.value, list);
    ASSERT_EQ(list.size(), c.count) << c.value;
    // With a count of 0 there is no entry to index, so the expected name and value are unused.
    if (c.count) {
      EXPECT_EQ(list[0].name, c.name) << c.value;
      EXPECT_EQ(list[0].value, c.cookieValue) << c.value;
    }
  }
  LoginCookies list;
  // Attribute names match in lower case too, and max-age and size are kept as text.
  ParseSetCookie("Expires=Wed, 21 Oct 2026 07:28:00 GMT; A=1; path=/x; max-age=60; SameSite=Lax; size=3; secure", list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].expires, "Wed, 21 Oct 2026 07:28:00 GMT");
  EXPECT_EQ(list[0].hasExpires, 1);
  EXPECT_EQ(list[0].path, "/x");
  EXPECT_EQ(list[0].maxAge, "60");
  EXPECT_EQ(list[0].sameSite, "Lax");
  EXPECT_EQ(list[0].size, "3");
  EXPECT_EQ(list[0].secure, 1);
}

TEST(CollectSetCookies, OnlyExactHeaderNameAndDuplicatesKept) {
  ResponseHeaders headers = {{"Set-Cookie", " a=1; Path=/"}, {"set-cookie", " lower=1"}, {"Set-Cookie2", " other=1"},
                             {"Content-Type", " text/html"}, {"Set-Cookie", " a=2"},     {"Set-Cookie", " b=3"}};
  LoginCookies list;
  CollectSetCookies(headers, list);
  ASSERT_EQ(list.size(), 3u);
  // A repeated name in separate headers is kept in order of arrival, unlike a repeated pair inside
  // one header, where the later replaces the earlier.
  EXPECT_EQ(BuildCookieHeader(list), "a=1;a=2;b=3;");
}

TEST(LoginCookieList, ReplaceClearAndHeader) {
  ReplaceLoginCookies({{"Set-Cookie", " a=1"}, {"Set-Cookie", " b=2"}});
  std::string header;
  BuildCookieHeader(header);
  EXPECT_EQ(header, "a=1;b=2;");
  ClearLoginCookies();
  // header still holds "a=1;b=2;" here, so the empty result shows that the call overwrites its
  // argument and does not append.
  BuildCookieHeader(header);
  EXPECT_EQ(header, "");
  EXPECT_TRUE(LoginCookieList::Instance().Empty());
}

// The browser's cookies (set by any page or server) go back out in one Cookie header line: a
// cookie whose name or value would end the line or split into other pairs is left out.
TEST(LoginCookieList, CookiesThatWouldBreakTheHeaderAreLeftOut) {
  LoginCookies list;
  // Names are checked as well as values. The "nul" value is built with length 3, since a plain
  // literal would stop at the zero byte and arrive as "a".
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{{"JSESSIONID", "abc"},
                                                                                    {"evil", "a\r\nX-Injected: 1"},
                                                                                    {"n\nl", "v"},
                                                                                    {"semi", "a;b=c"},
                                                                                    {"na=me", "v"},
                                                                                    {"tab", "a\tb"},
                                                                                    {"del", std::string("a\x7f")},
                                                                                    {"nul", std::string("a\0b", 3)},
                                                                                    {"uid", "10001"}}) {
    LoginCookie c;
    c.name = name;
    c.value = value;
    list.push_back(c);
  }
  EXPECT_EQ(BuildCookieHeader(list), "JSESSIONID=abc;uid=10001;");
}

// Readers never see a half-filled list while logins replace it.
TEST(LoginCookieList, ReadersSeeWholeLists) {
  ResponseHeaders big;
  for (int i = 0; i < 50; ++i) big.emplace_back("Set-Cookie", " c" + std::to_string(i) + "=" + std::to_string(i));
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!stop) {
      size_t n = LoginCookieList::Instance().Snapshot().size();
      // Only the cleared list (0) and the full one (50) are valid. A list of another length left
      // by an earlier test would count as torn too.
      if (n != 0 && n != 50) ++torn;
    }
  });
  for (int i = 0; i < 2000; ++i) {
    ReplaceLoginCookies(big);
    ClearLoginCookies();
  }
  stop = true;
  // The reader uses stop and torn by reference, so it must end before they go out of scope and
  // before torn is judged.
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

TEST(SplitHeaderBlock, StatusLinesSkippedValuesKeepBlank) {
  ResponseHeaders h;
  // Two responses in one block, as a followed redirect gives: the cookies of both are kept. Only
  // the first colon splits, so "X: y:z" gives " y:z", and the line without a colon is skipped.
  SplitHeaderBlock(
      "HTTP/1.1 302 Found\r\nLocation: /b\r\nSet-Cookie: a=1\r\n\r\nHTTP/1.1 200 OK\r\nSet-Cookie: b=2\r\nX: y:z\r\n"
      "no colon\r\n\r\n",
      h);
  ResponseHeaders expected = {{"Location", " /b"}, {"Set-Cookie", " a=1"}, {"Set-Cookie", " b=2"}, {"X", " y:z"}};
  EXPECT_EQ(h, expected);
  ResponseHeaders none;
  SplitHeaderBlock("HTTP/1.1 200 OK", none);
  SplitHeaderBlock("", none);
  // A last line without its line end is not taken as a header. The three calls share one list, so
  // it stays empty only if none of them adds to it.
  SplitHeaderBlock("HTTP/1.1 200 OK\r\nTrailing: without end", none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace net
