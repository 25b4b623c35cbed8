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
      {L"4.1", L"4.0.0.10001", 1},          // second part 1 > 0
      {L"4.0", L"4.0.0.1", -1},             // the server's last part 0 repeats: 0 < 1
      {L"4.0.0.24651", L"4.0.0.24651", 0},
      {L"3.9.9.99999", L"4.0.0.1", -1},
      {L"4.0.0.24652", L"4.0.0.24651", 1},
      {L"4.0.0.1", L"", 1},                 // no installed version: any answer is newer
      {L"", L"", 1},
      {L"", L"4.0.0.24651", -1},            // a missing version reads as 0 parts
      {L"", L"0", 0},
      {L"4", L"4.4.4.4", 0},                // "4" repeats in every pass
      {L"4.0.0.0.9", L"4.0.0.0", 0},        // only four passes
      {L"v5", L"4", -1},                    // no leading digits: 0
      {L"10.0", L"9.99", 1},                // numbers, not text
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
  UpdateRecord expected{0,  L"4.1 正式版",           1,        L"http://h/setup", L"TavroWebExamSystem",
                        L"http://h/tip", 1, L"CorVantaExamClientPc", L"1.修复已知问题", L"pc", 42, L"4.1"};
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
      {"result 0 with mes", R"({"result":0,"mes":"apk not found","msg":{"apkInfo":{"version":"9"}}})", L"apk not found"},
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
  ASSERT_TRUE(ParseVersionInfo(
      R"({"result":1,"msg":{"apkInfo":{"isForcedTooltip":"1","showedversion":4,"needTooltip":null,)"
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

using testsupport::StderrCapture;

// The installation points [update] server at a simulator of the test's own.
struct VersionService {
  testsupport::TempDir install;
  testsupport::SimFixture sim{{.tls = false, .installDir = install.path(), .args = {}}};
  VersionService() {
    common::SetExeDirForTesting(install.wpath());
    common::Settings::Instance().LoadFrom(install.wpath() + L"settings.ini");
  }
  ~VersionService() {
    common::Settings::Instance().LoadFrom(L"");
    common::SetExeDirForTesting(L"");
  }
  std::string UpdateLog() const { return testsupport::ReadFile(common::NativePath(common::LogFilePath(L"updateInfo.txt"))); }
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
  EXPECT_EQ(record.downloadUrl, common::Utf8ToWide(service.sim.HttpBase() + "/download/TavroWebExamSystemSetup.exe"));
  EXPECT_EQ(record.message, L"1.修复已知问题");
  // Nothing failed at the transport, so nothing was logged.
  EXPECT_EQ(service.UpdateLog(), "");

  // No installed version: even the same version counts as newer.
  ASSERT_TRUE(service.sim.Configure("version.answer", "equal"));
  EXPECT_TRUE(UpdateChecker(L"").CheckForUpdate());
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
  const std::string url = service.sim.HttpBase() + "/apis/apk/apkInfos.jspx?apkid=CorVantaExamClientPc";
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
  EXPECT_NE(service.UpdateLog().find(",err:[curl_easy_perform failure,code:7,err:Couldn't connect to server],code:[7]\r\n"),
            std::string::npos)
      << service.UpdateLog();
}

}  // namespace
}  // namespace update
