// The simulated exam site in a real browser with the exam client's browser client: the web login
// page leads to the exam page, which hands its cookies over and drives the page API from its
// buttons; the CLIENT_* callbacks record at the site exactly what the page received.
#include <gtest/gtest.h>

#include <algorithm>

#include "browser/CBrowserClientEx.h"
#include "browser/WebTestEnvironment.h"
#include "common/Log.h"
#include "common/Strings.h"
#include "net/LoginCookies.h"
#include "platform/web/Browser.h"
#include "platform/web/CookieManager.h"
#include "platform/web/Runtime.h"
#include "support/TestSupport.h"

using namespace webtest;

namespace {

// The reports the site's pages cause, one line each ("OpenFaceMonitor <config>").
class SiteReports : public CBrowserClientExDelegate {
 public:
  std::vector<std::string> lines;
  int createdId = 0;
  bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  std::string Find(const std::string& prefix) const {
    for (const std::string& l : lines)
      if (l.rfind(prefix, 0) == 0) return l;
    return std::string();
  }

  void OnBrowserCreated(int, int id) override { createdId = id; }
  void OnOpenInNewTab(const std::string& url) override { lines.push_back("OpenInNewTab " + url); }
  void OnTitleChanged(int, const std::wstring&) override {}
  void Reserved1(int) override {}
  void Reserved2() override {}
  void OnLoadingState(int, bool, bool, bool) override {}
  void OnLoadStarted(int, int) override {}
  void OnLoadFinished(int, int, bool ok) override { lines.push_back(ok ? "LoadFinished ok" : "LoadFinished failed"); }
  void OnLogoutFromWeb(int) override { lines.push_back("LogoutFromWeb"); }
  void Reserved3(int, const std::string&) override {}
  void OnFullscreenChanged(bool) override {}
  void Reserved4(int, int) override {}
  void OnOpenFaceCheck(int) override { lines.push_back("OpenFaceCheck"); }
  void OnOpenFaceMonitor(int, const std::string& c) override { lines.push_back("OpenFaceMonitor " + c); }
  void OnOpenScreenCutting(int, const std::string& c) override { lines.push_back("OpenScreenCutting " + c); }
  void OnAllBrowsersClosed() override {}
  void OnScreenAndCapture(int, const std::string& c) override { lines.push_back("ScreenAndCapture " + c); }
  void OnCookiesCollected(const std::string&) override { lines.push_back("CookiesCollected"); }
  void OnShowClientTitle(const std::string& t) override { lines.push_back("ShowClientTitle " + t); }
  void OnExamEnd() override { lines.push_back("ExamEnd"); }
  void OnQuitKey(bool) override {}
  void OnZoomChanged(int) override {}
};

class ExamSite : public ::testing::Test {
 protected:
  ExamSite() : client([](const std::string&) { return true; }) {
    client.SetDelegate(&reports);
    client.SetParentWindow(window.handle());
    client.SetNewTabMode(true);
    net::ClearLoginCookies();
    Sim().Post("/sim/page-actions/clear", "{}");
    Sim().ClearEvents();
  }
  ~ExamSite() override {
    client.SetCloseMode(4);
    client.CloseAllBrowsers(true);
    WaitUntil([&] { return client.BrowserCount() == 0; });
    if (web::CookieManager* m = web::CookieManager::Global())
      for (const web::Cookie& c : m->AllCookies()) m->DeleteCookies(c.domain, c.name);
  }

  int Open(const std::string& url) {
    BrowserRecord r{333334, 0, 0, 800, 600, common::Utf8ToWide(url), 0.0};
    client.QueueCreation(r);
    if (!web::Runtime::CreateBrowser({window.handle(), {0, 0, 800, 600}, url, &client})) return 0;
    WaitUntil([&] { return reports.createdId != 0; });
    return reports.createdId;
  }
  void Queue(const std::string& actionJson) {
    int status = 0;
    Sim().Post("/sim/page-actions", actionJson, &status);
    ASSERT_EQ(status, 200) << actionJson;
  }
  // The page results recorded so far with this kind (and name, when given).
  std::vector<testsupport::SimEvent> Results(const std::string& kind, const std::string& name = "",
                                             const std::string& page = "") {
    std::vector<testsupport::SimEvent> out;
    for (auto& e : Sim().Events("/sim/page-results"))
      if (e.notes["kind"] == kind && (name.empty() || e.notes["name"] == name) &&
          (page.empty() || e.notes["page"] == page))
        out.push_back(e);
    return out;
  }
  bool WaitResult(const std::string& kind, const std::string& name) {
    return WaitUntil([&] { return !Results(kind, name).empty(); }, std::chrono::seconds(15));
  }
  // Logs in through the web login page and waits until the exam page has handed its cookies over.
  void LogInToTheExamPage() {
    Queue(R"({"page":"login","action":"login","name":"student1","password":"Passw0rd!"})");
    ASSERT_NE(Open(Site("/exam/login?fid=1001")), 0);
    ASSERT_TRUE(WaitUntil([&] { return reports.Has("CookiesCollected"); }, std::chrono::seconds(15)));
    // The page's own report of its load travels apart from the call and may come second.
    ASSERT_TRUE(WaitResult("loaded", "main"));
  }

  HostWindow window;
  SiteReports reports;
  CBrowserClientEx client;
};

std::vector<std::string> Names(const net::LoginCookies& list) {
  std::vector<std::string> names;
  for (const auto& c : list) names.push_back(c.name);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST_F(ExamSite, WebLoginLeadsToTheExamPageWhichHandsItsCookiesOver) {
  LogInToTheExamPage();
  auto login = Sim().Events("/exam/login");
  ASSERT_GE(login.size(), 2u);
  EXPECT_EQ(login.back().method, "POST");
  EXPECT_EQ(login.back().notes["login_ok"], "1");
  ASSERT_EQ(Sim().Events("/exam/test/examcode").size(), 1u);
  EXPECT_EQ(Sim().Events("/exam/test/examcode")[0].notes["session_uid"], "10001");
  // The login session and the exam page's own cookies are in the list the IM login sends.
  EXPECT_EQ(Names(net::LoginCookieList::Instance().Snapshot()),
            (std::vector<std::string>{"EXAMSID", "SIMSESSION", "exam_uid"}));
  auto loaded = Results("loaded", "main");
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].notes["cef"], "object");
  EXPECT_EQ(loaded[0].notes["value"], "exam_uid=10001");  // the HttpOnly ones stay out of the page's reach
}

TEST_F(ExamSite, AWrongPasswordComesBackToTheFormAndTheExamPageNeedsALogin) {
  Queue(R"({"page":"login","action":"login","name":"student1","password":"wrong"})");
  ASSERT_NE(Open(Site("/exam/login?fid=1001")), 0);
  ASSERT_TRUE(WaitUntil([&] { return Results("loaded", "login").size() == 2; }, std::chrono::seconds(15)));
  EXPECT_EQ(Results("loaded", "login")[1].notes["value"], "用户名或密码错误");
  auto login = Sim().Events("/exam/login");
  ASSERT_EQ(login.size(), 3u);  // the form, the refused login, the form again
  EXPECT_EQ(login[1].method, "POST");
  EXPECT_EQ(login[1].notes["login_ok"], "0");
  EXPECT_TRUE(Sim().Events("/exam/test/examcode").empty());
  // Straight to the exam page without a session: back at the login form.
  web::Runtime::FromId(reports.createdId)->LoadUrl(Site("/exam/test/examcode"));
  ASSERT_TRUE(WaitUntil([&] { return Results("loaded", "login").size() == 3; }, std::chrono::seconds(15)));
  EXPECT_EQ(Sim().Events("/exam/test/examcode").at(0).notes["session"], "none");
}

TEST_F(ExamSite, ButtonsCallThePageApiWithTheirConfigurations) {
  LogInToTheExamPage();
  for (const char* b : {"OpenFaceCheck", "OpenFaceMonitor", "OpenScreenCutting", "ScreenAndCapture", "openSecond"})
    Queue(std::string(R"({"page":"main","action":"press","button":")") + b + "\"}");
  Queue(R"({"page":"main","action":"press","button":"ShowClientTitle","arg":"第二场"})");
  Queue(R"({"page":"main","action":"press","button":"ExamEnd"})");
  Queue(R"({"page":"main","action":"press","button":"LoginOutFromWeb"})");
  ASSERT_TRUE(WaitUntil([&] { return reports.Has("LogoutFromWeb"); }, std::chrono::seconds(15)));
  EXPECT_TRUE(reports.Has("OpenFaceCheck"));
  EXPECT_EQ(
      reports.Find("OpenFaceMonitor "),
      R"(OpenFaceMonitor {"enable":1,"internalTime":30000,"funconfig":{"examId":"examcode","uid":10001,"type":"faceMonitor"}})");
  EXPECT_EQ(reports.Find("OpenScreenCutting "), R"(OpenScreenCutting {"is_open":true})");
  EXPECT_EQ(
      reports.Find("ScreenAndCapture "),
      R"(ScreenAndCapture {"enable":1,"internalTime":60000,"funconfig":{"examId":"examcode","uid":10001,"type":"screenCapture"}})");
  EXPECT_EQ(reports.Find("OpenInNewTab "), "OpenInNewTab " + Site("/exam/test/second"));
  EXPECT_TRUE(reports.Has("ShowClientTitle 第二场"));
  EXPECT_TRUE(reports.Has("ExamEnd"));
  // Each press is recorded by the page too, in order, with the text it sent.
  // (the last report may still be on its way when the client has heard the call)
  ASSERT_TRUE(WaitUntil([&] { return Results("action", "", "main").size() >= 8; }, std::chrono::seconds(10)));
  auto actions = Results("action", "", "main");
  ASSERT_EQ(actions.size(), 8u);
  EXPECT_EQ(actions[0].notes["name"], "OpenFaceCheck");
  EXPECT_EQ(actions[5].notes["value"], "第二场");
  EXPECT_EQ(actions[7].notes["name"], "LoginOutFromWeb");
}

// The exam site's web login redirects to a page of another site (a second listener of the same
// machine: another origin), which calls the page API from its main frame: the call is refused and
// logged, the candidate stays logged in.
TEST_F(ExamSite, APageOfAnotherOriginReachedFromTheWebLoginIsNotHeard) {
  LogInToTheExamPage();
  const net::LoginCookies before = net::LoginCookieList::Instance().Snapshot();
  ASSERT_FALSE(before.empty());
  const std::string foreign = OtherSite("/exam/pages/api.html?call=LoginOutFromWeb");
  ASSERT_TRUE(Sim().SetFault("/exam/login", {.mode = "location", .count = 1, .location = foreign}));
  web::Browser& page = *web::Runtime::FromId(reports.createdId);
  page.LoadUrl(Site("/exam/login?fid=1001"));
  const std::string log = common::WideToUtf8(common::LogFilePath(L"cef_PageApiRefused.txt"));
  const std::string refusal = "name:[LoginOutFromWeb],origin:[" + OtherSite("") + "],frame:[main]";
  ASSERT_TRUE(WaitUntil([&] { return testsupport::ReadFile(log).find(refusal) != std::string::npos; },
                        std::chrono::seconds(15)))
      << "refusal not logged: " << testsupport::ReadFile(log);
  EXPECT_EQ(Sim().Events("/exam/login").back().fault, "location");
  EXPECT_EQ(page.GetMainFrameUrl(), foreign);
  // Marker: a call of the exam site's own page after it, heard, so "nothing" is not a race.
  page.LoadUrl(Site("/exam/pages/api.html?call=ShowClientTitle&arg=back"));
  ASSERT_TRUE(WaitUntil([&] { return reports.Has("ShowClientTitle back"); }, std::chrono::seconds(15)));
  EXPECT_FALSE(reports.Has("LogoutFromWeb"));
  EXPECT_EQ(Names(net::LoginCookieList::Instance().Snapshot()), Names(before));
  // The browser kept its login session too: the exam page opens without a login.
  page.LoadUrl(Site("/exam/test/examcode"));
  ASSERT_TRUE(WaitUntil([&] { return Sim().Events("/exam/test/examcode").size() == 2; }, std::chrono::seconds(15)));
  EXPECT_EQ(Sim().Events("/exam/test/examcode").back().notes["session_uid"], "10001");
}

TEST_F(ExamSite, CallbacksRecordWhatThePageReceived) {
  LogInToTheExamPage();
  web::Browser& page = *web::Runtime::FromId(reports.createdId);
  // As the exam window runs them: the name, then the JSON text as the argument expression.
  page.RunScript(R"(CLIENT_SNAP_SHOT({"objectId":"obj-1","captureStatus":1,"funconfig":"{\"a\":\"中\"}"}))");
  page.RunScript(
      R"(CLIENT_FACE_RECOGNITION_BLINK({"collectedFaceId":"","currentFaceId":"f9","collectStatus":1,"LiveDetectionStatus":1}))");
  page.RunScript(R"(CLIENT_WEB_LIFECYCLE("lock"))");
  page.RunScript(R"(CLIENT_FACE_COLLECTION({"similarity":0,"status":false}))");
  for (const char* name :
       {"CLIENT_SNAP_SHOT", "CLIENT_FACE_RECOGNITION_BLINK", "CLIENT_WEB_LIFECYCLE", "CLIENT_FACE_COLLECTION"})
    ASSERT_TRUE(WaitResult("callback", name)) << name;  // each report travels on its own
  auto snap = Results("callback", "CLIENT_SNAP_SHOT");
  ASSERT_EQ(snap.size(), 1u);
  EXPECT_EQ(snap[0].notes["value"], R"({"objectId":"obj-1","captureStatus":1,"funconfig":"{\"a\":\"中\"}"})");
  EXPECT_EQ(snap[0].notes["argtype"], "object");
  EXPECT_EQ(snap[0].notes["page"], "main");
  EXPECT_EQ(Results("callback", "CLIENT_FACE_RECOGNITION_BLINK").at(0).notes["value"],
            R"({"collectedFaceId":"","currentFaceId":"f9","collectStatus":1,"LiveDetectionStatus":1})");
  EXPECT_EQ(Results("callback", "CLIENT_WEB_LIFECYCLE").at(0).notes["argtype"], "string");
  EXPECT_EQ(Results("callback", "CLIENT_FACE_COLLECTION").at(0).notes["value"], R"({"similarity":0,"status":false})");
}
