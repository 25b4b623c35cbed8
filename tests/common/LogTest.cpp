#include <gtest/gtest.h>

#include <clocale>
#include <ctime>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/Strings.h"
#include "support/TestSupport.h"

using namespace common;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {
struct ExeDirScope {
  explicit ExeDirScope(const TempDir& dir) { SetExeDirForTesting(dir.wpath()); }
  ~ExeDirScope() { SetExeDirForTesting(L""); }
};

std::string TodayName(const std::string& name) {
  std::time_t now = std::time(nullptr);
  std::tm tm {};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d_", &tm);
  return buf + name;
}
}  // namespace

TEST(Log, FileNameAndExactBytes) {
  TempDir dir;
  ExeDirScope scope(dir);
  ASSERT_NE(std::setlocale(LC_ALL, "zh_CN.GBK"), nullptr);
  WriteLog(L"hook.txt", "fun:[X],err:[e]\r\n");
  WriteLog(L"hook.txt", "second");
  std::setlocale(LC_ALL, "zh_CN.UTF-8");
  std::string data = ReadFile(dir.File("log/" + TodayName("hook.txt")));
  // Two entries, each CR LF, the GBK time header "时间:HH:MM:SS\r\n", then the text.
  ASSERT_EQ(data.size(), 2 * (2 + 4 + 1 + 8 + 2) + 17 + 6) << data;
  EXPECT_EQ(data.substr(0, 6), "\r\n\xCA\xB1\xBC\xE4");
  EXPECT_EQ(data[6], ':');
  EXPECT_EQ(data.substr(15, 2), "\r\n");
  EXPECT_EQ(data.substr(17, 17), "fun:[X],err:[e]\r\n");
  EXPECT_EQ(data.substr(34, 6), "\r\n\xCA\xB1\xBC\xE4");
  EXPECT_EQ(data.substr(data.size() - 6), "second");
  EXPECT_EQ(LogFilePath(L"hook.txt"), dir.wpath() + L"log/" + Utf8ToWide(TodayName("hook.txt")));
}

TEST(Log, Utf8LocaleWritesUtf8Header) {
  TempDir dir;
  ExeDirScope scope(dir);
  std::setlocale(LC_ALL, "zh_CN.UTF-8");
  WriteLog(L"a.txt", "x");
  std::string data = ReadFile(dir.File("log/" + TodayName("a.txt")));
  EXPECT_EQ(data.substr(0, 8), "\r\n时间");
}

TEST(Log, NullNameWritesNothing) {
  TempDir dir;
  ExeDirScope scope(dir);
  WriteLog(static_cast<const wchar_t*>(nullptr), "x");
  EXPECT_FALSE(FileExists(dir.wpath() + L"log/"));
}

TEST(Log, PasswordsRemoved) {
  struct Case { std::string in, out; };
  const Case cases[] = {
      {"http://h/login?name=a&pwd=s3cr%20t&vcode=1", "http://h/login?name=a&pwd=&vcode=1"},
      {"url:[http://h/?pwd=abc]", "url:[http://h/?pwd=]"},
      {"http://h/?xpwd=keep", "http://h/?xpwd=keep"},
      {R"({"uid":1,"password":"p\"w","name":"n"})", R"({"uid":1,"password":"","name":"n"})"},
      {R"({"password" : 12345})", R"({"password" : ""})"},
      {R"({"password":"unterminated)", R"({"password":"")"},
      {"http://h/upload?uploadtype=x&_token=Tk9&y=1", "http://h/upload?uploadtype=x&_token=&y=1"},
      {R"({"result":true,"_token":"Tk9"})", R"({"result":true,"_token":""})"},
      {"http://h/api/qrloginmonitor?qrid=1&enc=E5&clientid=2", "http://h/api/qrloginmonitor?qrid=1&enc=&clientid=2"},
      {"http://h/?schoolid=1&enc=ab12&ip=", "http://h/?schoolid=1&enc=&ip="},
      {R"({"status":true,"qrenc":"E5","qrid":"1"})", R"({"status":true,"qrenc":"","qrid":"1"})"},
      {"http://h/?qrenc=keep", "http://h/?qrenc=keep"},
      {"no secrets", "no secrets"},
  };
  for (const auto& c : cases) EXPECT_EQ(RemovePasswords(c.in), c.out) << c.in;

  TempDir dir;
  ExeDirScope scope(dir);
  WriteLog(L"p.txt", "url:[http://h/?pwd=hunter2]");
  EXPECT_EQ(ReadFile(dir.File("log/" + TodayName("p.txt"))).find("hunter2"), std::string::npos);
}
