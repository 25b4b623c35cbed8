// The version comparison and the answer parser as tables; the check itself against the
// simulated version service (answers switched by its config, redirects, transport failures).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "support/SimFixture.h"
#include "support/StderrCapture.h"
#include "support/TestSupport.h"
#include "update/UpdateChecker.h"
#include "update/UpdateOffer.h"
#include "update/VersionInfo.h"

namespace update {
namespace {

TEST(CompareVersions, Table) {
  struct Case {
    const wchar_t* server;
    const wchar_t* installed;
    int expected;
  };
  const Case cases[] = {
      {L"4.1", L"4.0.0.10001", 1},  // second part 1 > 0
      {L"4.0", L"4.0.0.1", -1},     // the server's last part 0 repeats: 0 < 1
      {L"4.0.0.24651", L"4.0.0.24651", 0},
      {L"3.9.9.99999", L"4.0.0.1", -1},
      {L"4.0.0.24652", L"4.0.0.24651", 1},
      {L"4.0.0.1", L"", 1},  // no installed version: any answer is newer
      {L"", L"", 1},
      {L"", L"4.0.0.24651", -1},  // a missing version reads as 0 parts
      {L"", L"0", 0},
      {L"4", L"4.4.4.4", 0},                        // "4" repeats in every pass
      {L"4.0.0.0.9", L"4.0.0.0", 0},                // only four passes
      {L"v5", L"4", -1},                            // no leading digits: 0
      {L"10.0", L"9.99", 1},                        // numbers, not text
      {L"99999999999999999999", L"2147483647", 0},  // beyond int: clamped, never undefined
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareVersions(c.server, c.installed), c.expected)
        << common::WideToUtf8(c.server) << " vs " << common::WideToUtf8(c.installed);
  }
}

const std::string kFull =
    R"({"result":1,"mes":"","msg":{"apkInfo":{"isForcedTooltip":0,"showedversion":"4.1 正式版","needTooltip":1,)"
    R"("downloadurl":"http://h/setup","name":"TavroWebExamSystem","tooltipUrl":"http://h/tip","isForcedUpdate":1,)"
    R"("apkId":"CorVantaExamClientPc","message":"1.修复已知问题","type":"pc","downNum":42,"version":"4.1"}}})";

TEST(ParseVersionInfo, ReadsAllTwelveMembers) {
  UpdateRecord record;
  std::wstring error = L"stale";
  ASSERT_TRUE(ParseVersionInfo(kFull, record, error)) << common::WideToUtf8(error);
  UpdateRecord expected{0,
                        L"4.1 正式版",
                        1,
                        L"http://h/setup",
                        L"TavroWebExamSystem",
                        L"http://h/tip",
                        1,
                        L"CorVantaExamClientPc",
                        L"1.修复已知问题",
                        L"pc",
                        42,
                        L"4.1"};
  EXPECT_EQ(record, expected);
}

TEST(ParseVersionInfo, ErrorTable) {
  struct Case {
    const char* name;
    std::string answer;
    const wchar_t* error;
  };
  const Case cases[] = {
      {"empty", "", L"Document, parse failed sJsonData is empty !\r\n"},
      {"not JSON", "{\"result\":1,", L"Document, parse failed!\r\n"},
      {"null root", "null", L"document is null!\r\n"},
      {"result 0 with mes", R"({"result":0,"mes":"apk not found","msg":{"apkInfo":{"version":"9"}}})",
       L"apk not found"},
      {"result as text", R"({"result":"1","msg":{"apkInfo":{}}})", L"服务器返回数据异常"},
      {"result 1.5", R"({"result":1.5,"msg":{"apkInfo":{}}})", L"服务器返回数据异常"},
      {"no result", R"({"msg":{"apkInfo":{}}})", L"服务器返回数据异常"},
      {"array root", "[1]", L"服务器返回数据异常"},
      {"missing msg", R"({"result":1})", L"object msg is not exist!"},
      {"msg not an object", R"({"result":1,"msg":"x"})", L"object msg is not exist!"},
      {"missing apkInfo", R"({"result":1,"msg":{}})", L"object apkInfo is not exist!"},
      {"apkInfo null", R"({"result":1,"msg":{"apkInfo":null}})", L"object apkInfo is not exist!"},
  };
  for (const Case& c : cases) {
    UpdateRecord record;
    std::wstring error;
    EXPECT_FALSE(ParseVersionInfo(c.answer, record, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(record, UpdateRecord{}) << c.name;
  }
}

TEST(ParseVersionInfo, MissingOrMistypedMembersKeepTheirDefaults) {
  UpdateRecord record;
  std::wstring error;
  ASSERT_TRUE(
      ParseVersionInfo(R"({"result":1,"msg":{"apkInfo":{"isForcedTooltip":"1","showedversion":4,"needTooltip":null,)"
                       R"("downloadurl":["u"],"name":"n","downNum":1e12,"isForcedUpdate":2.9,"version":{"v":1}}}})",
                       record, error));
  UpdateRecord expected;
  expected.name = L"n";
  expected.downNum = 0;         // a number outside the 32-bit range
  expected.isForcedUpdate = 2;  // fractions are cut
  EXPECT_EQ(record, expected);
  EXPECT_TRUE(record.version.empty());  // so only an empty installed version is older
  EXPECT_EQ(CompareVersions(record.version, L"4.0.0.24651"), -1);
}

// What the updater may be given: its one argument "name|version|address|exe" must keep its four
// fields, and the address must be the update server's (over https) or one the installation allows.
TEST(CheckUpdateOffer, Table) {
  struct Case {
    const char* what;
    const wchar_t* name;
    const wchar_t* version;
    const wchar_t* url;
    bool accepted;
  };
  const Case cases[] = {
      {"the server's own host over https", L"TavroWebExamSystem", L"4.1", L"https://updates.example/setup.exe", true},
      {"another port of that host", L"N", L"4.0.0.24652", L"https://UPDATES.example:8443/a/setup", true},
      {"an allowed host", L"N", L"4.1", L"https://cdn.example/setup", true},
      {"the probe's name", L"N|9.9|file:///etc/passwd|/tmp/evil-exe", L"9.9", L"https://updates.example/x", false},
      {"a separator in the address", L"N", L"4.1", L"https://updates.example/x|/tmp/evil-exe", false},
      {"gopher", L"N", L"4.1", L"gopher://127.0.0.1:39121/x", false},
      {"a file", L"N", L"4.1", L"file:///etc/passwd", false},
      {"plain http on the server's host", L"N", L"4.1", L"http://updates.example/setup", false},
      {"https on another host", L"N", L"4.1", L"https://evil.example/setup", false},
      {"user information naming the server", L"N", L"4.1", L"https://updates.example@evil.example/setup", false},
      {"a backslash before the host ends", L"N", L"4.1", L"https://evil.example\\@updates.example/", false},
      // Some readers end the host at the backslash, libcurl reads user information before evil.example.
      {"the server's host, a backslash and another host", L"N", L"4.1", L"https://updates.example\\@evil.example/",
       false},
      {"a backslash after the server's host", L"N", L"4.1", L"https://updates.example\\setup", false},
      {"a line break in the name", L"N\nx", L"4.1", L"https://updates.example/setup", false},
      {"a control character in the version", L"N", L"4.1\x01", L"https://updates.example/setup", false},
      {"a version with letters", L"N", L"4.1beta", L"https://updates.example/setup", false},
      {"a version with five parts", L"N", L"1.2.3.4.5", L"https://updates.example/setup", false},
      {"an empty version part", L"N", L"4..1", L"https://updates.example/setup", false},
      {"no name", L"", L"4.1", L"https://updates.example/setup", false},
      {"no address", L"N", L"4.1", L"", false},
  };
  for (const Case& c : cases) {
    UpdateRecord record;
    record.name = c.name;
    record.version = c.version;
    record.downloadUrl = c.url;
    std::string reason;
    EXPECT_EQ(CheckUpdateOffer(record, "http://updates.example:8080", " cdn.example , ", &reason), c.accepted)
        << c.what << ": " << reason;
    EXPECT_EQ(reason.empty(), c.accepted) << c.what;
  }
  EXPECT_EQ(HostOfAddress("https://[::1]:443/x"), "[::1]");
  EXPECT_EQ(HostOfAddress("https://h:12ab/"), "");
}

using testsupport::StderrCapture;

// The installation points [update] server at a simulator of the test's own.
struct VersionService {
  testsupport::TempDir install;
  testsupport::SimFixture sim{{.tls = true, .installDir = install.path(), .args = {}}};
  VersionService() {
    common::SetExeDirForTesting(install.wpath());
    common::Settings::Instance().LoadFrom(install.wpath() + L"settings.ini");
  }
  ~VersionService() {
    common::Settings::Instance().LoadFrom(L"");
    common::SetExeDirForTesting(L"");
  }
  std::string UpdateLog() const {
    return testsupport::ReadFile(common::NativePath(common::LogFilePath(L"updateInfo.txt")));
  }
};

TEST(UpdateChecker, AnswersOfTheServiceDecide) {
  VersionService service;
  ASSERT_TRUE(service.sim.Running()) << service.sim.Error();
  UpdateChecker checker(L"4.0.0.24651");
  struct Case {
    const char* answer;
    bool newer;
    const wchar_t* version;  // of the record the check keeps
  };
  const Case cases[] = {{"newer", true, L"4.1"},
                        {"equal", false, L"4.0.0.24651"},
                        {"older", false, L"3.9.0.1"},
                        {"malformed", false, L""}};
  for (const Case& c : cases) {
    ASSERT_TRUE(service.sim.Configure("version.answer", c.answer));
    EXPECT_EQ(checker.CheckForUpdate(), c.newer) << c.answer;
    EXPECT_EQ(checker.GetUpdateRecord().version, c.version) << c.answer;
  }
  // The fixed request: path, query and the client's user agent.
  auto events = service.sim.Events("/apis/apk/apkInfos.jspx");
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].params["apkid"], "CorVantaExamClientPc");
  EXPECT_EQ(events[0].headers["User-Agent"], "corvanta_exam_4.0.0.24651");

  // The record of a newer version: the updater's fields.
  ASSERT_TRUE(service.sim.Configure("version.answer", "newer"));
  ASSERT_TRUE(checker.CheckForUpdate());
  UpdateRecord record = checker.GetUpdateRecord();
  EXPECT_EQ(record.name, L"TavroWebExamSystem");
  EXPECT_EQ(record.downloadUrl, common::Utf8ToWide(service.sim.HttpsBase() + "/download/TavroWebExamSystemSetup.exe"));
  EXPECT_EQ(record.message, L"1.修复已知问题");
  // Nothing failed at the transport, so nothing was logged.
  EXPECT_EQ(service.UpdateLog(), "");

  // No installed version: even the same version counts as newer.
  ASSERT_TRUE(service.sim.Configure("version.answer", "equal"));
  EXPECT_TRUE(UpdateChecker(L"").CheckForUpdate());
}

// The check begun at the program's start: its one request goes out at once, on its own thread,
// and the next CheckForUpdate takes that answer; a check after it asks again.
TEST(UpdateChecker, ABegunCheckIsAnsweredByItsOwnRequest) {
  VersionService service;
  ASSERT_TRUE(service.sim.Running()) << service.sim.Error();
  ASSERT_TRUE(service.sim.Configure("version.answer", "newer"));
  UpdateChecker checker(L"4.0.0.24651");
  checker.BeginCheck();
  checker.BeginCheck();  // one query only
  ASSERT_TRUE(testsupport::WaitFor([&] { return !service.sim.Events("/apis/apk/apkInfos.jspx").empty(); },
                                   std::chrono::seconds(10)))
      << "the begun check's request did not reach the service";
  ASSERT_TRUE(service.sim.Configure("version.answer", "older"));
  EXPECT_TRUE(checker.CheckForUpdate());
  EXPECT_EQ(checker.GetUpdateRecord().version, L"4.1");
  EXPECT_EQ(service.sim.Events("/apis/apk/apkInfos.jspx").size(), 1u);
  EXPECT_FALSE(checker.CheckForUpdate());
  EXPECT_EQ(service.sim.Events("/apis/apk/apkInfos.jspx").size(), 2u);
}

TEST(UpdateChecker, RedirectToTheAnswerCountsAsSuccess) {
  VersionService service;
  ASSERT_TRUE(service.sim.Running()) << service.sim.Error();
  ASSERT_TRUE(service.sim.Configure("version.answer", "newer"));
  ASSERT_TRUE(service.sim.SetFault("/apis/apk/apkInfos.jspx", {.mode = "redirect", .hops = 1}));
  UpdateChecker checker(L"4.0.0.24651");
  EXPECT_TRUE(checker.CheckForUpdate());
  auto events = service.sim.Events("/apis/apk/apkInfos.jspx");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].status, 302);
  EXPECT_EQ(events[1].status, 200);
}

// The hostile version answer of the probe, rebuilt in the simulator: an offer the updater must not
// act on is no update, with a line in the update log.
TEST(UpdateChecker, AnOfferTheUpdaterMustNotActOnIsNoUpdate) {
  VersionService service;
  ASSERT_TRUE(service.sim.Running()) << service.sim.Error();
  ASSERT_TRUE(service.sim.Configure("version.answer", "newer"));
  UpdateChecker checker(L"4.0.0.24651");
  struct Case {
    const char* key;
    std::string value;
    const char* reason;
  };
  const Case cases[] = {
      {"version.name", "N|9.9|file:///etc/passwd|/tmp/evil-exe", "name holds the separator or a control character"},
      {"version.downloadurl", "gopher://127.0.0.1:39121/x|/tmp/evil-exe", "downloadurl holds the separator"},
      {"version.downloadurl", service.sim.HttpBase() + "/download/TavroWebExamSystemSetup.exe",
       "downloadurl is not an https address"},
      {"version.downloadurl", "https://localhost:" + std::to_string(service.sim.HttpsPort()) + "/setup",
       "downloadurl is not on the update server's host"},
      {"version.version", "9.9\r\nfun:[forged]", "version holds the separator or a control character"},
      {"version.version", "9.9-final", "version is not one to four dot-separated numbers"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(service.sim.Configure(c.key, c.value));
    {
      StderrCapture err;
      EXPECT_FALSE(checker.CheckForUpdate()) << c.value;
    }
    EXPECT_EQ(checker.GetUpdateRecord(), UpdateRecord{}) << c.value;
    EXPECT_NE(
        service.UpdateLog().find(std::string("func:[UpdateChecker::CheckForUpdate],err:[update refused: ") + c.reason),
        std::string::npos)
        << c.value << "\n"
        << service.UpdateLog();
    ASSERT_TRUE(service.sim.Configure(c.key, ""));
  }
  // A forged line break never reaches the log as one.
  EXPECT_EQ(service.UpdateLog().find("\nfun:[forged]"), std::string::npos);
  // The installation may allow another host for the download.
  ASSERT_TRUE(service.sim.Configure("version.downloadurl", "https://localhost:1/setup"));
  EXPECT_FALSE(checker.CheckForUpdate());
  common::Settings::Instance().LoadFrom(L"");
  testsupport::WriteFile(
      service.install.File("settings.ini"),
      testsupport::ReadFile(service.install.File("settings.ini")) + "\n[update]\ndownload_hosts=localhost\n");
  common::Settings::Instance().LoadFrom(service.install.wpath() + L"settings.ini");
  EXPECT_TRUE(checker.CheckForUpdate());
  EXPECT_EQ(checker.GetUpdateRecord().downloadUrl, L"https://localhost:1/setup");
}

// Redirects of the version check stay on the service's host, and on https once asked over https.
TEST(UpdateChecker, RedirectsToAnotherHostOrToPlainHttpAreRefused) {
  VersionService service;
  ASSERT_TRUE(service.sim.Running()) << service.sim.Error();
  ASSERT_TRUE(service.sim.Configure("version.answer", "newer"));
  UpdateChecker checker(L"4.0.0.24651");
  const std::string query = "/apis/apk/apkInfos.jspx?apkid=CorVantaExamClientPc";
  for (const std::string& target :
       {"https://localhost:" + std::to_string(service.sim.HttpsPort()) + query, service.sim.HttpBase() + query}) {
    ASSERT_TRUE(service.sim.ClearEvents());
    ASSERT_TRUE(service.sim.SetFault("/apis/apk/apkInfos.jspx", {.mode = "location", .count = 1, .location = target}));
    {
      StderrCapture err;
      EXPECT_FALSE(checker.CheckForUpdate()) << target;
      EXPECT_EQ(err.Text(), "redirect refused,location:" + target + "\r\n");
    }
    EXPECT_EQ(service.sim.Events("/apis/apk/apkInfos.jspx").size(), 1u) << target << ": the redirect was followed";
    EXPECT_NE(service.UpdateLog().find(",err:[redirect refused,location:" + target + "]"), std::string::npos)
        << service.UpdateLog();
  }
}

TEST(UpdateChecker, FailuresGoToTheDebugOutputAndOnlyTransportFailuresToTheLog) {
  VersionService service;
  ASSERT_TRUE(service.sim.Running()) << service.sim.Error();
  UpdateChecker checker(L"4.0.0.1");
  ASSERT_TRUE(service.sim.Configure("version.answer", "newer"));
  ASSERT_TRUE(service.sim.Configure("version.result", "0"));
  ASSERT_TRUE(service.sim.Configure("version.mes", "版本服务维护中"));
  {
    StderrCapture err;
    EXPECT_FALSE(checker.CheckForUpdate());
    EXPECT_EQ(err.Text(), common::Utf8ToAnsi("版本服务维护中") + "\r\n");
  }
  EXPECT_EQ(checker.GetUpdateRecord(), UpdateRecord{});
  EXPECT_EQ(service.UpdateLog(), "");

  ASSERT_TRUE(service.sim.SetFault("/apis/apk/apkInfos.jspx", {.mode = "status", .status = 503}));
  {
    StderrCapture err;
    EXPECT_FALSE(checker.CheckForUpdate());
    EXPECT_EQ(err.Text(), "curl_easy_getinfo status_code:503\r\n");
  }
  const std::string url = service.sim.HttpsBase() + "/apis/apk/apkInfos.jspx?apkid=CorVantaExamClientPc";
  EXPECT_NE(service.UpdateLog().find("func:[CUpdateServerInterface::CurlGetRequest],url:[" + url +
                                     "],err:[curl_easy_getinfo status_code:503]\r\n"),
            std::string::npos)
      << service.UpdateLog();

  // Nobody listening: libcurl's code and text.
  common::Settings::Instance().LoadFrom(L"");
  testsupport::WriteFile(service.install.File("settings.ini"), "[update]\nserver=http://127.0.0.1:1\n");
  common::Settings::Instance().LoadFrom(service.install.wpath() + L"settings.ini");
  {
    StderrCapture err;
    EXPECT_FALSE(checker.CheckForUpdate());
    EXPECT_EQ(err.Text(), "curl_easy_perform failure,code:7,err:Couldn't connect to server\r\n");
  }
  EXPECT_NE(
      service.UpdateLog().find(",err:[curl_easy_perform failure,code:7,err:Couldn't connect to server],code:[7]\r\n"),
      std::string::npos)
      << service.UpdateLog();
}

}  // namespace
}  // namespace update
