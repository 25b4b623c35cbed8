#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "NetTestEnv.h"
#include "common/Log.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "net/CurlInterface.h"

namespace net {
namespace {

using nettest::Env;

class Transport : public nettest::SimTest {
 protected:
  CCurlInterface& curl() { return CCurlInterface::Instance(); }
};

bool HasHeader(const ResponseHeaders& h, const std::string& name, const std::string& value) {
  for (const auto& [n, v] : h)
    if (n == name && v == value) return true;
  return false;
}

TEST_F(Transport, CookieFilesLiveInTheCommonAppDataFolder) {
  EXPECT_EQ(curl().MainCookieFile(), Env().AppDataDir() + "de1zavu_webexam.tmp");
  EXPECT_EQ(curl().QRCookieFile(), curl().MainCookieFile() + "_tmp");
}

TEST_F(Transport, RedirectIsFollowedAndItsCookiesAreKept) {
  ASSERT_TRUE(sim().SetFault("/sim/echo", {.mode = "redirect", .hops = 2}));
  std::string body, error;
  ResponseHeaders headers;
  ASSERT_TRUE(curl().CurlGetRequest(sim().HttpBase() + "/sim/echo", "", "", body, error, false, false, true, &headers))
      << error;
  EXPECT_EQ(body.rfind("{\"ok\":true", 0), 0u) << body;
  EXPECT_TRUE(HasHeader(headers, "Set-Cookie", " sim_hop0=0; Path=/"));
  EXPECT_TRUE(HasHeader(headers, "Set-Cookie", " sim_hop2=2; Path=/"));
  auto events = sim().Events("/sim/echo");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].fault, "redirect");
  EXPECT_EQ(events[1].fault, "");
}

TEST_F(Transport, NotFoundFailsWithStatusTextAndIsLoggedWithoutPassword) {
  ASSERT_TRUE(sim().SetFault("/sim/echo", {.mode = "status", .status = 404}));
  std::string body = "stale", error;
  std::string url = sim().HttpBase() + "/sim/echo?name=a&pwd=TopSecret1&x=1";
  EXPECT_FALSE(curl().CurlGetRequest(url, "", "", body, error, false, false, false, nullptr));
  EXPECT_EQ(error, "curl_easy_getinfo status_code:404");
  EXPECT_TRUE(body.empty());

  char* data = reinterpret_cast<char*>(1);
  size_t length = 99;
  long status = 0;
  EXPECT_FALSE(curl().GetPicByRequest(url, "", "", &data, &length, &status, error, false, false));
  EXPECT_EQ(status, 404);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(error, "curl_easy_getinfo status_code:404");

  std::string logs = Env().AllLogs();
  EXPECT_NE(logs.find("func:CCurlInterface::CurlGetRequest,url:"), std::string::npos);
  EXPECT_NE(logs.find("func:[CCurlInterface::GetPicByRequest],url:["), std::string::npos);
  EXPECT_NE(logs.find("pwd=&x=1"), std::string::npos);
  EXPECT_EQ(logs.find("TopSecret1"), std::string::npos);
}

TEST_F(Transport, KeepHeadersGivesBodyOnlyAndOnePairPerLine) {
  std::string body, error;
  ResponseHeaders headers;
  ASSERT_TRUE(curl().CurlGetRequest(sim().HttpBase() + "/sim/echo?setcookie=k%3Dv", "", "agent/1", body, error, false,
                                    false, true, &headers))
      << error;
  EXPECT_EQ(body, "{\"ok\":true,\"cookie\":\"\",\"user_agent\":\"agent/1\"}");
  EXPECT_TRUE(HasHeader(headers, "Set-Cookie", " k=v; Path=/"));
  EXPECT_TRUE(HasHeader(headers, "Content-Type", " application/json"));
  EXPECT_TRUE(HasHeader(headers, "Content-Length", " " + std::to_string(body.size())));
  for (const auto& [n, v] : headers) {
    EXPECT_EQ(n.find("HTTP/"), std::string::npos);
    EXPECT_EQ(v.substr(0, 1), " ") << n;
  }
  // Without keep-headers the headers stay out of both the body and the list.
  ResponseHeaders untouched;
  ASSERT_TRUE(
      curl().CurlGetRequest(sim().HttpBase() + "/sim/echo", "", "", body, error, false, false, false, &untouched));
  EXPECT_TRUE(untouched.empty());
  EXPECT_EQ(body.front(), '{');
}

TEST_F(Transport, QRCookieFileStaysApartFromTheMainOne) {
  std::remove(curl().QRCookieFile().c_str());
  std::remove(curl().MainCookieFile().c_str());
  std::string body, error;
  ASSERT_TRUE(curl().CurlGetRequestForQR(sim().HttpBase() + "/sim/echo?setcookie=qr%3D1", "", "", body, error,
                                         kCookieNone, kCookieQR, false, nullptr));
  std::string qrBefore = testsupport::ReadFile(curl().QRCookieFile());
  ASSERT_NE(qrBefore.find("qr\t1"), std::string::npos) << qrBefore;

  ASSERT_TRUE(curl().CurlGetRequestForQR(sim().HttpBase() + "/sim/echo?setcookie=main%3D2", "", "", body, error,
                                         kCookieQR, kCookieMain, false, nullptr));
  EXPECT_NE(body.find("\"cookie\":\"qr=1\""), std::string::npos) << body;
  EXPECT_EQ(testsupport::ReadFile(curl().QRCookieFile()), qrBefore);
  std::string main = testsupport::ReadFile(curl().MainCookieFile());
  EXPECT_NE(main.find("qr\t1"), std::string::npos);
  EXPECT_NE(main.find("main\t2"), std::string::npos);
  // Both jars hold a login session: only this user may read them.
  for (const std::string& jar : {curl().QRCookieFile(), curl().MainCookieFile()}) {
    struct stat st {};
    ASSERT_EQ(::stat(jar.c_str(), &st), 0) << jar;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << jar;
  }

  // The cookie-string form sends the given cookies instead of the file's.
  ASSERT_TRUE(curl().CurlGetRequest(sim().HttpBase() + "/sim/echo", "", "", body, error, std::string("s=9;"), false,
                                    false, nullptr));
  EXPECT_NE(body.find("\"cookie\":\"s=9;\""), std::string::npos) << body;
}

TEST_F(Transport, UploadSendsTheBareFileNameAndPuid) {
  testsupport::TempDir dir;
  ::mkdir((dir.path() + "sub").c_str(), 0755);
  testsupport::WriteFile(dir.File("sub/face.jpg"), std::string("\xFF\xD8jpegdata", 10));
  std::string windowsStyle = dir.path() + "sub\\face.jpg";
  std::string body, error;
  ASSERT_TRUE(curl().UploadFileByCurlPostRequest(sim().HttpsBase() + "/upload?uploadtype=examkeeper&_token=none",
                                                 "10001", windowsStyle, "", "", body, error, false, false))
      << error;
  auto events = sim().Events("/upload");
  ASSERT_EQ(events.size(), 1u);
  ASSERT_EQ(events[0].files.size(), 2u);
  for (const auto& f : events[0].files) {
    if (f.name == "file") {
      EXPECT_EQ(f.filename, "face.jpg");
      EXPECT_EQ(f.size, 10u);
    } else {
      EXPECT_EQ(f.name, "puid");
      EXPECT_EQ(f.content, "10001");
    }
  }
  EXPECT_FALSE(curl().UploadFileByCurlPostRequest("", "1", windowsStyle, "", "", body, error, false, false));
  EXPECT_EQ(error, "url is empty!!!");
}

TEST_F(Transport, PictureIsZeroTerminated) {
  char* data = nullptr;
  size_t length = 0;
  long status = 0;
  std::string error;
  ASSERT_TRUE(
      curl().GetPicByRequest(sim().HttpsBase() + "/num/code", "", "", &data, &length, &status, error, false, false))
      << error;
  ASSERT_NE(data, nullptr);
  EXPECT_GT(length, 8u);
  EXPECT_EQ(std::string(data + 1, 3), "PNG");
  EXPECT_EQ(data[length], '\0');
  EXPECT_EQ(status, 0);  // written only for a status other than 200
  delete[] data;
  EXPECT_FALSE(curl().GetPicByRequest("", "", "", &data, &length, &status, error, false, false));
  EXPECT_EQ(error, "url is empty");
}

TEST_F(Transport, FaultsBecomeTransportErrors) {
  std::string body, error;
  ASSERT_TRUE(sim().SetFault("/sim/echo", {.mode = "drop"}));
  EXPECT_FALSE(
      curl().CurlGetRequest(sim().HttpBase() + "/sim/echo", "", "", body, error, false, false, false, nullptr));
  EXPECT_EQ(error.rfind("curl_easy_perform failure! ", 0), 0u) << error;
  EXPECT_TRUE(body.empty());
  ASSERT_TRUE(sim().SetFault("/sim/echo", {.mode = "huge", .size = 3 * 1024 * 1024}));
  ASSERT_TRUE(curl().CurlGetRequest(sim().HttpBase() + "/sim/echo", "", "", body, error, false, false, false, nullptr));
  EXPECT_EQ(body.size(), 3u * 1024 * 1024);
  EXPECT_FALSE(curl().CurlGetRequest("", "", "", body, error, false, false, false, nullptr));
  EXPECT_EQ(error, "url is empty!!!");
}

// The exact lines of exam_curl.txt: the plain form of the GET and upload operations, the
// bracketed form of the picture download.
TEST_F(Transport, FailureLineFormats) {
  std::string body, error;
  char* data = nullptr;
  size_t length = 0;
  long status = 0;
  const std::string missing = sim().HttpBase() + "/sim/echo?case=lines404";
  const std::string dropped = sim().HttpBase() + "/sim/echo?case=linesdrop";
  ASSERT_TRUE(sim().SetFault("/sim/echo", {.mode = "status", .status = 404}));
  EXPECT_FALSE(curl().CurlGetRequestForQR(missing, "", "", body, error, kCookieNone, kCookieNone, false, nullptr));
  EXPECT_FALSE(curl().GetPicByRequest(missing, "", "", &data, &length, &status, error, false, false));
  ASSERT_TRUE(sim().SetFault("/sim/echo", {.mode = "drop"}));
  EXPECT_FALSE(curl().CurlGetRequest(dropped, "", "", body, error, false, false, false, nullptr));
  const std::string performError = error;
  EXPECT_FALSE(curl().GetPicByRequest(dropped, "", "", &data, &length, &status, error, false, false));
  EXPECT_EQ(error, performError);
  EXPECT_FALSE(curl().CurlGetRequestForQR("", "", "", body, error, kCookieNone, kCookieNone, false, nullptr));
  EXPECT_FALSE(curl().GetPicByRequest("", "", "", &data, &length, &status, error, false, false));

  std::string log = testsupport::ReadFile(common::WideToUtf8(common::LogFilePath(L"exam_curl.txt")));
  const std::string expected[] = {
      "func:CCurlInterface::CurlGetRequestForQR,url:" + missing + ",\r\nerr:curl_easy_getinfo status_code:404\r\n",
      "func:[CCurlInterface::GetPicByRequest],url:[" + missing + "],err:[curl_easy_getinfo status_code:404]\r\n",
      "func:CCurlInterface::CurlGetRequest,\r\nurl:" + dropped + ",\r\nerr:" + performError + ",\r\ncode:",
      "func:[CCurlInterface::GetPicByRequest],url:[" + dropped + "],err:[" + performError + "],code:[",
      "func:CCurlInterface::CurlGetRequestForQR,\r\nerr:url is empty!!!\r\n",
      "func:[CCurlInterface::GetPicByRequest],err:[url is empty]\r\n",
  };
  for (const std::string& line : expected) EXPECT_NE(log.find(line), std::string::npos) << line;
  EXPECT_EQ(performError.rfind("curl_easy_perform failure! ", 0), 0u) << performError;
}

// Slots other than 1 and 2 mean no cookie file at all.
TEST_F(Transport, UnknownSlotsReadAndWriteNothing) {
  std::string body, error;
  ASSERT_TRUE(curl().CurlGetRequestForQR(sim().HttpBase() + "/sim/echo?setcookie=m%3D1", "", "", body, error,
                                         kCookieNone, kCookieMain, false, nullptr));
  std::string mainBefore = testsupport::ReadFile(curl().MainCookieFile());
  ASSERT_NE(mainBefore.find("m\t1"), std::string::npos);
  ASSERT_TRUE(curl().CurlGetRequestForQR(sim().HttpBase() + "/sim/echo?setcookie=n%3D2", "", "", body, error, 7, -1,
                                         false, nullptr));
  EXPECT_NE(body.find("\"cookie\":\"\""), std::string::npos) << body;
  EXPECT_EQ(testsupport::ReadFile(curl().MainCookieFile()), mainBefore);
}

TEST_F(Transport, UnrelatedCaFailsTheHttpsTransfer) {
  testsupport::TempDir dir;
  std::string otherCa = testsupport::MakeUnrelatedCa(dir.path());
  ASSERT_FALSE(otherCa.empty());
  std::string settings = testsupport::ReadFile(Env().InstallDir() + "settings.ini");
  settings = common::ReplaceAll(settings, "ca_bundle=" + sim().CaFile(), "ca_bundle=" + otherCa);
  testsupport::WriteFile(dir.File("settings.ini"), settings);
  common::Settings::Instance().LoadFrom(dir.wpath() + L"settings.ini");
  std::string body, error;
  bool ok = curl().CurlGetRequest(sim().HttpsBase() + "/sim/echo", "", "", body, error, false, false, false, nullptr);
  common::Settings::Instance().LoadFrom(common::Utf8ToWide(Env().InstallDir() + "settings.ini"));
  EXPECT_FALSE(ok);
  EXPECT_EQ(error.rfind("curl_easy_perform failure! ", 0), 0u) << error;
  EXPECT_TRUE(sim().Events("/sim/echo").empty());
  // With the simulator's own authority the same transfer succeeds.
  EXPECT_TRUE(curl().CurlGetRequest(sim().HttpsBase() + "/sim/echo", "", "", body, error, false, false, false, nullptr))
      << error;
}

}  // namespace
}  // namespace net
