// Every endpoint against every way a server can fail: the caller always gets the endpoint's own
// error text (never an empty one), within the transfer limit, and nothing is written anywhere but
// the logs, the transport's cookie files and, for a download that succeeded, its picture file.
//
// A new endpoint joins as one row: the simulator route its request reaches, the call, the text
// that replaces the transport's on a failed transfer (if any) and the texts for the bodies it cannot
// use. A new fault joins as one column with its simulator fault and what it expects of a row.
#include <curl/curl.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

#include "NetTestEnv.h"
#include "common/Strings.h"
#include "net/LoginCookies.h"
#include "net/ServicesApi.h"
#include "platform/crash/CrashUpload.h"
#include "update/UpdateChecker.h"

namespace net {
namespace {

using nettest::Env;
using Clock = std::chrono::steady_clock;

constexpr long kLimitMs = 600;        // [net] timeout_ms, upload_timeout_ms and connect limit of the delay column
constexpr int kDelayMs = 2500;        // the delayed answer comes well after the limit
constexpr long kCellBudgetMs = 2000;  // of the delay column: the limit ended the call, not the answer
// The other columns fail (or succeed) by themselves: a limit and a budget a loaded machine never
// reaches (eleven answers of a redirect loop may take longer than 600 ms there), yet a hang shows.
constexpr long kRoomyLimitMs = 30000;
constexpr long kRoomyBudgetMs = 15000;
constexpr size_t kLogGrowthBudget = 32 * 1024;  // one failure's log lines, however big the answer

// What one cell hands to the call: where a download goes.
struct Cell {
  std::wstring pictureFile;
};

// How a column's transfer fails: a libcurl code, or (code CURLE_OK) an HTTP status.
struct TransportFailure {
  CURLcode code = CURLE_OK;
  long status = 0;
};

// Expected outcome of a body fault: a text, or success (the endpoint keeps any bytes).
using Outcome = std::optional<std::wstring>;
const Outcome kSucceeds = std::nullopt;

struct Row {
  const char* name;
  std::string endpoint;  // the simulator route the request reaches
  std::function<bool(const Cell&, std::wstring& error)> call;
  std::wstring accessText;                   // replaces the transport's text when the transfer fails; "" keeps it
  Outcome empty, malformed, null, unusable;  // unusable: valid JSON of the cap's size without the answer's members
  bool writesPicture = false;
  // A caller with a transport of its own: its text for a failed transfer (null: the net transport's).
  std::function<std::wstring(const TransportFailure&)> transportText = nullptr;
};

std::wstring W(const std::string& s) { return common::Utf8ToWide(s); }
std::wstring PerformText(CURLcode code) {
  return W(std::string("curl_easy_perform failure! ") + curl_easy_strerror(code));
}
const std::wstring kUnusable = L"服务器返回数据异常";
std::wstring NetTransportText(const TransportFailure& f) {
  return f.status ? W("curl_easy_getinfo status_code:" + std::to_string(f.status)) : PerformText(f.code);
}

CServicesApi& Api() { return CServicesApi::Instance(); }

std::vector<Row> Rows() {
  const std::string http = Env().sim->HttpBase();
  // Texts of the parsers' own checks, per family.
  const Outcome qrEmpty = L"json data is empty", jsonEmpty = L"Json is empty!";
  const Outcome parseFailed = L"Document, parse failed!\r\n", isNull = L"document is null!\r\n";
  const Outcome userEmpty = L"User info json is null!\r\n", userBroken = L"User info json parse failed!\r\n",
                userNull = L"User info json document is null!\r\n";
  const Outcome loginCheck = L"登录时,异常验证解析失败", unitCheck = L"单位登录时,异常验证解析失败！";
  const Outcome verifyParse = L"验证码验证,解析失败";
  const Outcome noPicture = L"verify data length 小于0";
  const Outcome notPicture = L"verify picture refused: not a PNG, JPEG, GIF or BMP picture";

  // A crash report as the fatal-signal handler leaves it, outside the installation.
  static testsupport::TempDir reportDir;
  testsupport::WriteFile(reportDir.File("properties.txt"), "AppName=TavroWebExamSystem\nSignal=11\n");
  testsupport::WriteFile(reportDir.File("backtrace.txt"), "SIGSEGV (signal 11)\n");
  const std::string report = reportDir.path();
  auto ownTransport = [](const TransportFailure& f) {
    return f.status
               ? W("curl_easy_getinfo status_code:" + std::to_string(f.status))
               : W("curl_easy_perform failure,code:" + std::to_string(f.code) + ",err:" + curl_easy_strerror(f.code));
  };

  auto account = [](bool (CServicesApi::*method)(LoginUserRecord&, StatusResult&, std::wstring&)) {
    return [method](const Cell&, std::wstring& e) {
      LoginUserRecord user;
      StatusResult result;
      return (Api().*method)(user, result, e);
    };
  };
  auto login = [](std::wstring code, std::wstring school, bool third, bool byPhone) {
    return [=](const Cell&, std::wstring& e) {
      LoginUserRecord user;
      VerifyRequest verify;
      if (byPhone) return Api().PhoneLogin(L"13800000001", L"Passw0rd!", false, user, verify, e);
      if (!code.empty()) return Api().CodeLogin(L"student1", L"Passw0rd!", code, school, third, user, verify, e);
      return Api().AccountLogin(third ? L"li si" : L"student1", third ? L"p@ss w&rd" : L"Passw0rd!", school, third,
                                user, verify, e);
    };
  };

  return {
      {"GetQRCodeDetail", "/api/qrlogincontent",
       [](const Cell&, std::wstring& e) {
         QRCodeInfo info;
         StatusResult result;
         return Api().GetQRCodeDetail(L"tip", "8821570", info, result, e);
       },
       L"", qrEmpty, parseFailed, isNull, kUnusable},
      {"QRCodeStatusListen", "/api/qrloginmonitor",
       [](const Cell&, std::wstring& e) {
         QRCodeState state;
         return Api().QRCodeStatusListen("q1", "e1", "8821570", state, e);
       },
       // A poll answer without members is a waiting state, not a failure.
       L"", qrEmpty, parseFailed, isNull, kSucceeds},
      {"GetLoginUserInfo", "/apis/login/userLogin4Uname.do", account(&CServicesApi::GetLoginUserInfo), L"", userEmpty,
       userBroken, userNull, kUnusable},
      {"GetLoginUserInfoForEasemob", "/apis/login/userLogin4Uname.do",
       account(&CServicesApi::GetLoginUserInfoForEasemob), L"", userEmpty, userBroken, userNull, kUnusable},
      {"GetLoginUserInfoForEasemob2", "/apis/login/userLogin4Uname.do",
       account(&CServicesApi::GetLoginUserInfoForEasemob2), L"", userEmpty, userBroken, userNull, kUnusable},
      {"HeadPicDownloadEx", R"(/sim/photo/(\d+)\.png)",
       [http](const Cell& c, std::wstring& e) {
         return Api().HeadPicDownloadEx(http + "/sim/photo/10001.png", c.pictureFile, e);
       },
       L"", kSucceeds, kSucceeds, kSucceeds, kSucceeds, true},
      {"AccountLogin", "/login/account", login(L"", L"1001", false, false), L"登录时,访问失败", loginCheck, loginCheck,
       loginCheck, kUnusable},
      {"CodeLogin", "/login/account", login(L"12345", L"", false, false), L"登录时,访问失败", loginCheck, loginCheck,
       loginCheck, kUnusable},
      {"PhoneLogin", "/login/phone", login(L"", L"", false, true), L"登录时,访问失败", loginCheck, loginCheck,
       loginCheck, kUnusable},
      {"AccountLogin (unit)", "/login/unit", login(L"", L"1001", true, false), L"单位登录时,访问失败", unitCheck,
       unitCheck, unitCheck, L"单位登录时,用户信息解析失败！"},
      // The cookie request reads only the answer's headers.
      {"GetCookieInfo", "/api/login",
       [](const Cell&, std::wstring& e) {
         ResponseHeaders headers;
         return Api().GetCookieInfo("1001", "li si", &headers, e);
       },
       L"", kSucceeds, kSucceeds, kSucceeds, kSucceeds},
      {"VerifyDispose", "/verify/submit",
       [http](const Cell&, std::wstring& e) {
         StatusResult result;
         return Api().VerifyDispose(7, http + "/verify/submit", "ucode", L"1234", result, e);
       },
       L"验证码验证,访问失败", verifyParse, verifyParse, verifyParse, verifyParse},
      // A code picture is stored only when it is one whose size its header tells.
      {"GetVerifyPic", "/verify/pic.png",
       [http](const Cell& c, std::wstring& e) {
         return Api().GetVerifyPic(7, http + "/verify/pic.png", c.pictureFile, e);
       },
       L"", noPicture, notPicture, notPicture, notPicture, true},
      {"GetYzmInfo", "/num/code", [](const Cell& c, std::wstring& e) { return Api().GetYzmInfo(c.pictureFile, e); },
       L"", noPicture, notPicture, notPicture, notPicture, true},
      {"GetCloudToken", "/api/token/uservalid",
       [](const Cell&, std::wstring& e) {
         std::string token;
         return Api().GetCloudToken(10001, token, e);
       },
       L"", jsonEmpty, parseFailed, isNull, kUnusable},
      {"UploadFaceImageInfo", "/upload",
       [](const Cell&, std::wstring& e) {
         std::string objectId;
         return Api().UploadFaceImageInfo(10001, "token", Env().InstallDir() + "face/snap.jpg", objectId, e);
       },
       L"", jsonEmpty, parseFailed, isNull, kUnusable},
      {"GetNewLoginUrl", "/cflogin/kskhdunit",
       [](const Cell&, std::wstring& e) {
         std::wstring url;
         return Api().GetNewLoginUrl(L"1001", url, e);
       },
       L"", jsonEmpty, parseFailed, isNull, kUnusable},
      {"FetchVersionInfo", "/apis/apk/apkInfos.jspx",
       [](const Cell&, std::wstring& e) {
         update::UpdateRecord record;
         return update::UpdateChecker::FetchVersionInfo(update::UpdateChecker::VersionQueryAddress(), record, e);
       },
       L"", L"Document, parse failed sJsonData is empty !\r\n", parseFailed, isNull, kUnusable, false, ownTransport},
      {"UploadReport (crash)", "/crash/upload",
       [http, report](const Cell&, std::wstring& e) {
         std::string error;
         bool ok = crash::UploadReport(http + "/crash/upload", report, true, &error);
         e = W(error);
         return ok;
       },
       L"", jsonEmpty, parseFailed, isNull, kUnusable, false, ownTransport},
  };
}

struct Column {
  const char* name;
  testsupport::SimFault fault;
  std::function<Outcome(const Row&)> expect;
};

std::vector<Column> Columns() {
  // A failed transfer: the endpoint's own access text where it has one, else the transport's.
  auto transport = [](TransportFailure failure) {
    return [failure](const Row& r) -> Outcome {
      if (r.transportText) return r.transportText(failure);
      return r.accessText.empty() ? NetTransportText(failure) : r.accessText;
    };
  };
  return {
      {"delay past the limit", {.mode = "delay", .delayMs = kDelayMs}, transport({CURLE_OPERATION_TIMEDOUT})},
      {"status 500", {.mode = "status", .status = 500}, transport({CURLE_OK, 500})},
      {"302 loop", {.mode = "loop"}, transport({CURLE_TOO_MANY_REDIRECTS})},
      {"dropped connection", {.mode = "drop"}, transport({CURLE_PARTIAL_FILE})},
      {"huge body", {.mode = "huge", .size = 64u * 1024 * 1024}, transport({CURLE_FILESIZE_EXCEEDED})},
      {"huge body, no length", {.mode = "stream", .size = 64u * 1024 * 1024}, transport({CURLE_FILESIZE_EXCEEDED})},
      {"empty body", {.mode = "empty"}, [](const Row& r) { return r.empty; }},
      {"malformed JSON", {.mode = "malformed"}, [](const Row& r) { return r.malformed; }},
      {"JSON null", {.mode = "null"}, [](const Row& r) { return r.null; }},
      {"big answer without its members",
       {.mode = "huge", .size = 3u * 1024 * 1024},
       [](const Row& r) { return r.unusable; }},
  };
}

// Every file below root with its size, except the logs and the transport's cookie files (whose
// contents a failed transfer may still rewrite).
void ListFiles(const std::string& root, const std::string& rel, std::map<std::string, off_t>& out) {
  DIR* d = ::opendir((root + rel).c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = rel + name;
    struct stat st {};
    if (::stat((root + path).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (path != "log") ListFiles(root, path + "/", out);
    } else if (name.rfind("de1zavu_webexam.tmp", 0) != 0) {
      out[path] = st.st_size;
    }
  }
  ::closedir(d);
}

std::map<std::string, off_t> Snapshot() {
  std::map<std::string, off_t> files;
  ListFiles(Env().InstallDir(), "", files);
  return files;
}

size_t LogBytes() {
  std::map<std::string, off_t> logs;
  ListFiles(Env().InstallDir() + "log/", "", logs);
  size_t total = 0;
  for (const auto& [name, size] : logs) total += static_cast<size_t>(size);
  return total;
}

TEST(FaultMatrix, EveryEndpointUnderEveryFault) {
  ASSERT_TRUE(Env().sim->Running()) << Env().sim->Error();
  testsupport::SimFixture& sim = *Env().sim;
  ::mkdir((Env().InstallDir() + "face").c_str(), 0700);
  testsupport::WriteFile(Env().InstallDir() + "face/snap.jpg", "jpegbytes");
  // Some rows need a session's cookies to be sent at all (the cookie-list account request).
  std::wstring error;
  LoginUserRecord user;
  VerifyRequest verify;
  ASSERT_TRUE(Api().AccountLogin(L"student1", L"Passw0rd!", L"", false, user, verify, error)) << error;

  testsupport::TempDir scratch;  // picture files, outside the installation
  const std::vector<Row> rows = Rows();
  int cellNo = 0;
  for (const Column& column : Columns()) {
    const bool delayed = column.fault.mode == "delay";
    const std::string limit = std::to_string(delayed ? kLimitMs : kRoomyLimitMs);
    nettest::NetSettingsScope limits("timeout_ms=" + limit + "\nconnect_timeout_ms=" + limit +
                                     "\nupload_timeout_ms=" + limit);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + " under " + column.name);
      sim.ClearFaults();
      ASSERT_TRUE(sim.SetFault(row.endpoint, column.fault));
      Cell cell{scratch.wpath() + common::Utf8ToWide("pics/" + std::to_string(++cellNo) + ".png")};
      const auto before = Snapshot();
      const size_t logsBefore = LogBytes();
      std::wstring text = L"stale";
      auto start = Clock::now();
      bool ok = row.call(cell, text);
      auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();

      const Outcome expected = column.expect(row);
      if (expected) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(text, *expected);
        EXPECT_FALSE(text.empty());
      } else {
        EXPECT_TRUE(ok) << common::WideToUtf8(text);
      }
      EXPECT_LT(elapsed, delayed ? kCellBudgetMs : kRoomyBudgetMs);
      // A delayed request is recorded only when the simulator finally answers it.
      if (!delayed) {
        EXPECT_FALSE(sim.Events(row.endpoint).empty()) << "the request never reached the simulator";
      }
      EXPECT_EQ(Snapshot(), before) << "a file outside the logs changed";
      EXPECT_LT(LogBytes() - logsBefore, kLogGrowthBudget);
      struct stat st {};
      bool pictureWritten = ::stat(common::WideToUtf8(cell.pictureFile).c_str(), &st) == 0;
      EXPECT_EQ(pictureWritten, row.writesPicture && !expected);
    }
  }
  sim.ClearFaults();
}

}  // namespace
}  // namespace net
