// The exam as a candidate meets it, with the real program on a desktop of its own: the checks at
// start, the live start to the exam site, the exam page and its requests, the proctor's alert,
// the ways out, and a desktop given back as it was found.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>

#include "support/E2eFixture.h"

using testsupport::E2eFixture;
using testsupport::XWindow;
using namespace std::chrono_literals;

namespace {

const std::vector<std::string> kDelivered = {"test-wubi", "test-pinyin"};
constexpr int kScreenWidth = 1280, kScreenHeight = 800;

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Value of one cookie in a Cookie header, "" when absent.
std::string CookieValue(const std::string& header, const std::string& name) {
  for (size_t pos = 0; pos < header.size();) {
    size_t end = header.find(';', pos);
    std::string part = header.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    part.erase(0, part.find_first_not_of(' '));
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return "";
}

std::string Describe(const std::vector<XWindow>& windows) {
  std::string text = "program windows, bottom to top:";
  for (const XWindow& w : windows)
    text += "\n  " + w.id + " " + std::to_string(w.x) + "," + std::to_string(w.y) + " " + std::to_string(w.width) +
            "x" + std::to_string(w.height) + (w.above ? " above" : "") + " " + w.title;
  return text;
}

bool FullScreen(const XWindow& w) {
  return w.x == 0 && w.y == 0 && w.width == kScreenWidth && w.height == kScreenHeight;
}

// The exam window: the program's full-screen window, if it shows one.
std::optional<XWindow> ExamWindow(E2eFixture& e2e) {
  for (const XWindow& w : e2e.ProgramWindows())
    if (FullScreen(w)) return w;
  return std::nullopt;
}

// The program's top window when it is not the exam window (a prompt, the alert).
std::optional<XWindow> WindowOverTheExam(E2eFixture& e2e, const std::string& examId) {
  std::vector<XWindow> windows = e2e.ProgramWindows();
  if (windows.size() < 2 || windows.back().id == examId) return std::nullopt;
  bool examBelow = std::any_of(windows.begin(), windows.end() - 1, [&](const XWindow& w) { return w.id == examId; });
  return examBelow ? std::optional<XWindow>(windows.back()) : std::nullopt;
}

// The prompt's "确定"/"是" and "取消"/"否" buttons (HintUI.xml: a 440×240 card in the middle of the
// window, two 88-pixel buttons 24 apart, 22 pixels above the card's bottom).
void ClickPromptButton(E2eFixture& e2e, const XWindow& prompt, bool yes) {
  int cardLeft = prompt.x + (prompt.width - 440) / 2, cardTop = prompt.y + (prompt.height - 240) / 2;
  ASSERT_TRUE(e2e.Click(cardLeft + (yes ? 164 : 276), cardTop + 199));
}

// The exam window's "关闭" button: 60×27 at the top right, 40 from the edge.
void ClickExitButton(E2eFixture& e2e, const XWindow& exam) {
  ASSERT_TRUE(e2e.Click(exam.x + exam.width - 70, exam.y + 22));
}

void ExpectDesktopRestored(E2eFixture& e2e, const std::vector<long>& freeArea) {
  EXPECT_TRUE(e2e.PanelVisible());
  EXPECT_TRUE(e2e.WaitUntil(
      "the work area back", [&] { return e2e.WorkArea() == freeArea; }, 5s))
      << e2e.LastWait();
  EXPECT_EQ(Sorted(e2e.EnabledInputMethods()), Sorted(kDelivered));
}

// The program ends by itself with status 0 and has given the desktop back.
void ExpectEndAndDesktopRestored(E2eFixture& e2e, const std::vector<long>& freeArea) {
  int status = -1;
  ASSERT_TRUE(e2e.WaitProgramExit(30s, &status)) << e2e.LastWait();
  EXPECT_EQ(status, 0);
  ExpectDesktopRestored(e2e, freeArea);
  e2e.Screenshot("ended");
}

class ExamRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(e2e.ok()) << e2e.error();
    freeArea = e2e.WorkArea();
    ASSERT_EQ(e2e.EnabledInputMethods(), kDelivered);
  }
  // Starts the program and waits for the exam window showing the site's web login page.
  void StartToTheWebLogin() {
    ASSERT_TRUE(e2e.StartProgram()) << e2e.error();
    ASSERT_TRUE(e2e.WaitPageResult("loaded", "login", 60s)) << e2e.LastWait() << "\n" << e2e.ProgramOutput();
    ASSERT_TRUE(e2e.WaitUntil(
        "the exam window full screen", [&] { return ExamWindow(e2e).has_value(); }, 10s))
        << e2e.LastWait() << "\n"
        << Describe(e2e.ProgramWindows());
    exam = *ExamWindow(e2e);
  }

  // Logs in on the web login page too and waits for the exam page and the IM login that follows
  // (*im: prosody's session).
  void StartToTheExamPage(std::string* im) {
    ASSERT_TRUE(e2e.PageLogin());
    ASSERT_NO_FATAL_FAILURE(StartToTheWebLogin());
    ASSERT_TRUE(e2e.WaitPageResult("loaded", "main", 30s)) << e2e.LastWait();
    ASSERT_TRUE(e2e.WaitUntil(
        "the candidate's IM login", [&] { return !(*im = e2e.ImSession()).empty(); }, 20s))
        << e2e.LastWait() << "\n"
        << e2e.ProgramLog("loginc.txt");
  }

  E2eFixture e2e;
  std::vector<long> freeArea;
  XWindow exam;
};

}  // namespace

// Input check (五笔 is not allowed: disabled; 拼音 made the default), file check, local store,
// desktop lock, start window and the unit's login address; a termination signal then runs the
// exit procedure, which gives the panel, the work area and the input methods back.
TEST(LiveStart, ChecksThenTheUnitAddressAndTheDesktopComesBackAtTheEnd) {
  E2eFixture e2e;
  ASSERT_TRUE(e2e.ok()) << e2e.error();
  const std::vector<long> freeArea = e2e.WorkArea();
  ASSERT_EQ(e2e.EnabledInputMethods(), kDelivered);
  ASSERT_TRUE(e2e.StartProgram()) << e2e.error();

  ASSERT_TRUE(e2e.WaitUntil(
      "五笔 disabled, 拼音 first", [&] { return e2e.EnabledInputMethods() == std::vector<std::string>{"test-pinyin"}; },
      60s))
      << e2e.LastWait() << "\n"
      << e2e.ProgramLog("input.txt");
  auto unit = e2e.WaitEvent(
      "/cflogin/kskhdunit",
      [](const testsupport::SimEvent& e) {
        auto fid = e.params.find("fid");
        return fid != e.params.end() && fid->second == "1001";
      },
      60s);
  ASSERT_TRUE(unit) << e2e.LastWait();
  ASSERT_TRUE(e2e.WaitUntil(
      "the taskbar hidden", [&] { return !e2e.PanelVisible(); }, 10s))
      << e2e.LastWait();
  e2e.Screenshot("unit-address");

  ASSERT_EQ(::kill(e2e.ProgramPid(), SIGTERM), 0);
  ExpectEndAndDesktopRestored(e2e, freeArea);
}

// Web login → exam page → its cookies handed over → IM login with them → a proctor's alert over
// the exam → a second tab, closed by the page's ExamEnd → the page logs out and the client's own
// login window takes over.
TEST_F(ExamRun, FromTheWebLoginThroughTheExamPageToThePagesLogOut) {
  ASSERT_TRUE(e2e.PageLogin());
  ASSERT_NO_FATAL_FAILURE(StartToTheWebLogin());
  e2e.Screenshot("web-login");
  // The exam window opened at the unit's login address the start window fetched.
  EXPECT_EQ(e2e.PageResults("loaded", "login").at(0).notes["href"], e2e.sim().HttpBase() + "/exam/login?fid=1001");
  EXPECT_TRUE(exam.above);
  EXPECT_FALSE(e2e.PanelVisible());

  auto page = e2e.WaitPageResult("loaded", "main", 30s);
  ASSERT_TRUE(page) << e2e.LastWait();
  e2e.Screenshot("exam-page");
  // The IM login asks for the account with the page's cookies: the web login's session and the
  // exam page's own (HttpOnly) cookie, as the browser sent them to the page.
  std::string session = CookieValue(e2e.sim().Events("/exam/test/examcode").at(0).cookie, "SIMSESSION");
  std::string examSession = CookieValue(page->cookie, "EXAMSID");
  ASSERT_FALSE(session.empty());
  ASSERT_FALSE(examSession.empty());
  auto account = e2e.WaitEvent(
      "/apis/login/userLogin4Uname.do", [](const testsupport::SimEvent&) { return true; }, 30s);
  ASSERT_TRUE(account) << e2e.LastWait();
  EXPECT_EQ(CookieValue(account->cookie, "SIMSESSION"), session) << account->cookie;
  EXPECT_EQ(CookieValue(account->cookie, "EXAMSID"), examSession) << account->cookie;
  std::string im;
  ASSERT_TRUE(e2e.WaitUntil(
      "the candidate's IM login", [&] { return !(im = e2e.ImSession()).empty(); }, 20s))
      << e2e.LastWait() << "\n"
      << e2e.ProgramLog("loginc.txt");

  // The proctor's alert opens over the exam window; the candidate acknowledges it.
  ASSERT_TRUE(e2e.ProctorAlert(
      R"({"alert":{"title":"监考提醒","msg":"请将面部保持在摄像头画面内","okTitle":"我知道了"},"data":{"id":7}})"));
  std::optional<XWindow> alert;
  ASSERT_TRUE(e2e.WaitUntil(
      "the alert over the exam", [&] { return (alert = WindowOverTheExam(e2e, exam.id)).has_value(); }, 20s))
      << e2e.LastWait() << "\n"
      << e2e.ProgramLog("easemob.txt");
  e2e.Screenshot("proctor-alert");
  int cardLeft = alert->x + (alert->width - 520) / 2, cardTop = alert->y + (alert->height - 300) / 2;
  ASSERT_TRUE(e2e.Click(cardLeft + 260, cardTop + 255));
  ASSERT_TRUE(e2e.WaitUntil(
      "the alert gone", [&] { return !WindowOverTheExam(e2e, exam.id); }, 10s))
      << e2e.LastWait();

  // A second tab from the page's window.open, closed again by its ExamEnd; the main page stays.
  ASSERT_TRUE(e2e.PagePress("main", "openSecond"));
  ASSERT_TRUE(e2e.WaitPageResult("loaded", "second", 20s)) << e2e.LastWait();
  e2e.Screenshot("second-tab");
  ASSERT_TRUE(e2e.PagePress("main", "ExamEnd"));
  ASSERT_TRUE(e2e.WaitPageResult("closed", "second", 20s)) << e2e.LastWait();
  e2e.Screenshot("exam-end");
  EXPECT_TRUE(e2e.PageResults("closed", "main").empty());
  ASSERT_TRUE(ExamWindow(e2e));

  // The page logs out: the exam window goes, the IM session ends, the login window comes.
  ASSERT_TRUE(e2e.PagePress("main", "LoginOutFromWeb"));
  ASSERT_TRUE(e2e.WaitUntil(
      "the exam window replaced by the login window",
      [&] {
        auto windows = e2e.ProgramWindows();
        return !windows.empty() && std::none_of(windows.begin(), windows.end(), FullScreen);
      },
      20s))
      << e2e.LastWait();
  EXPECT_TRUE(e2e.WaitUntil(
      "the IM session ended", [&] { return e2e.ImSessionEnded(im); }, 20s))
      << e2e.LastWait();
  e2e.Screenshot("login-window");

  ASSERT_EQ(::kill(e2e.ProgramPid(), SIGTERM), 0);
  ExpectEndAndDesktopRestored(e2e, freeArea);
  // Neither the candidate's password nor the IM password reached a log or the program's output.
  std::string written = testsupport::ReadAllFiles(e2e.InstallDir() + "log/") + e2e.ProgramOutput();
  EXPECT_NE(written.find("CTavroWebExamSystemApp::InitInstance"), std::string::npos);
  for (const char* secret : {E2eFixture::kPassword, "imSecret1"})
    EXPECT_EQ(written.find(secret), std::string::npos) << secret;
}

// The exam site's web login redirects to a page of another origin (another host name for the same
// machine), whose main frame calls cef.LoginOutFromWeb(): the program refuses and logs it, and the
// candidate is not logged out (the exam window stays, no login window comes).
TEST_F(ExamRun, APageOfAnotherOriginAfterTheWebLoginCannotLogTheCandidateOut) {
  ASSERT_NO_FATAL_FAILURE(StartToTheWebLogin());
  const std::string other = "http://localhost:" + std::to_string(e2e.sim().HttpPort());
  ASSERT_TRUE(e2e.sim().SetFault(
      "/exam/login",
      {.mode = "location", .count = 1, .location = other + "/exam/pages/api.html?call=LoginOutFromWeb"}));
  ASSERT_TRUE(e2e.PageLogin());
  ASSERT_TRUE(
      e2e.WaitProgramLog("cef_PageApiRefused.txt", "name:[LoginOutFromWeb],origin:[" + other + "],frame:[main]", 30s))
      << e2e.LastWait() << "\n"
      << e2e.ProgramLog("cef_PageApiRefused.txt");
  EXPECT_EQ(e2e.sim().Events("/exam/login").back().fault, "location");
  e2e.Screenshot("foreign-page");
  // A log-out would close the exam window and open the login window within a second or two.
  EXPECT_FALSE(e2e.WaitUntil(
      "a window other than the full-screen exam window",
      [&] {
        auto windows = e2e.ProgramWindows();
        return windows.empty() || !std::all_of(windows.begin(), windows.end(), FullScreen);
      },
      4s))
      << Describe(e2e.ProgramWindows());
  EXPECT_TRUE(ExamWindow(e2e).has_value());
  ASSERT_EQ(::kill(e2e.ProgramPid(), SIGTERM), 0);
  ExpectEndAndDesktopRestored(e2e, freeArea);
}

// The exit button asks "是否关闭程序？": "否" keeps the exam window full screen and on top, "是"
// ends the program, which gives the desktop back.
TEST_F(ExamRun, TheExitPromptKeepsTheExamOnNoAndEndsItOnYes) {
  ASSERT_NO_FATAL_FAILURE(StartToTheWebLogin());
  for (bool yes : {false, true}) {
    ClickExitButton(e2e, exam);
    std::optional<XWindow> prompt;
    ASSERT_TRUE(e2e.WaitUntil(
        "the exit prompt", [&] { return (prompt = WindowOverTheExam(e2e, exam.id)).has_value(); }, 10s))
        << e2e.LastWait();
    e2e.Screenshot(yes ? "exit-prompt-yes" : "exit-prompt-no");
    ClickPromptButton(e2e, *prompt, yes);
    if (yes) break;
    ASSERT_TRUE(e2e.WaitUntil(
        "the prompt gone", [&] { return !WindowOverTheExam(e2e, exam.id); }, 10s))
        << e2e.LastWait();
    std::optional<XWindow> kept = ExamWindow(e2e);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->id, exam.id);
    EXPECT_TRUE(kept->above);
    EXPECT_TRUE(e2e.ProgramRunning());
  }
  ExpectEndAndDesktopRestored(e2e, freeArea);
}

// Ctrl+Q in the exam page closes both tabs and the program at once, without any prompt.
TEST_F(ExamRun, CtrlQClosesEverythingWithoutAPrompt) {
  std::string im;
  ASSERT_NO_FATAL_FAILURE(StartToTheExamPage(&im));
  ASSERT_TRUE(e2e.PagePress("main", "openSecond"));
  ASSERT_TRUE(e2e.WaitPageResult("loaded", "second", 20s)) << e2e.LastWait();
  ASSERT_TRUE(e2e.Click(kScreenWidth / 2, kScreenHeight - 120));  // into the page
  ASSERT_TRUE(e2e.Keys("ctrl+q"));
  bool prompted = false;
  ASSERT_TRUE(e2e.WaitUntil(
      "the program ends",
      [&] {
        prompted = prompted || WindowOverTheExam(e2e, exam.id).has_value();
        return !e2e.ProgramRunning();
      },
      30s))
      << e2e.LastWait();
  EXPECT_FALSE(prompted);
  EXPECT_TRUE(e2e.WaitUntil(
      "the IM session ended", [&] { return e2e.ImSessionEnded(im); }, 10s))
      << e2e.LastWait();
  ExpectDesktopRestored(e2e, freeArea);
  e2e.Screenshot("ended");
}

// The connection breaks while the exam page loads: the window shows its error panel instead of the
// engine's error page, and "刷新" loads the exam page once the site answers again.
TEST_F(ExamRun, APageLoadCutOffShowsTheErrorPanelAndRefreshRecovers) {
  ASSERT_TRUE(e2e.sim().SetFault("/exam/test/examcode", {.mode = "drop", .count = 1}));
  ASSERT_TRUE(e2e.PageLogin());
  ASSERT_NO_FATAL_FAILURE(StartToTheWebLogin());
  ASSERT_TRUE(e2e.WaitEvent(
      "/exam/test/examcode", [](const testsupport::SimEvent& e) { return e.fault == "drop"; }, 30s))
      << e2e.LastWait();
  // Nothing of the exam page ran; the window's panel (WebBrowerContentItem.xml, in the middle of
  // the area between the two 45-pixel bars) shows its blue "刷新" button.
  const int refreshX = kScreenWidth / 2 - 76, refreshY = 47 + (kScreenHeight - 92 - 238) / 2 + 150 + 48 + 19;
  ASSERT_TRUE(e2e.WaitUntil(
      "the error panel", [&] { return e2e.ScreenPixel(refreshX, refreshY) == 0x2F80ED; }, 20s))
      << e2e.LastWait() << "\n"
      << e2e.Screenshot("no-error-panel");
  e2e.Screenshot("load-failed");
  EXPECT_TRUE(e2e.PageResults("loaded", "main").empty());
  ASSERT_TRUE(e2e.Click(refreshX, refreshY));
  ASSERT_TRUE(e2e.WaitPageResult("loaded", "main", 30s)) << e2e.LastWait();
  EXPECT_TRUE(e2e.WaitUntil(
      "the error panel hidden",
      [&] {
        long pixel = e2e.ScreenPixel(refreshX, refreshY);
        return pixel >= 0 && pixel != 0x2F80ED;
      },
      10s))
      << e2e.LastWait();
  e2e.Screenshot("reloaded");
  EXPECT_EQ(e2e.sim().Events("/exam/test/examcode").size(), 2u);
}

// The IM server goes away mid-exam and comes back: the client logs in again by itself and the
// proctor's alert still reaches the candidate.
TEST_F(ExamRun, AnImServerRestartMidExamAndTheAlertStillArrives) {
  std::string first, second;
  ASSERT_NO_FATAL_FAILURE(StartToTheExamPage(&first));
  std::string error;
  ASSERT_TRUE(e2e.prosody().Restart(&error)) << error;
  ASSERT_TRUE(e2e.WaitUntil(
      "a new IM login", [&] { return (second = e2e.ImSession()) != first; }, 45s))
      << e2e.LastWait() << "\n"
      << e2e.ProgramLog("easemob.txt");
  ASSERT_TRUE(
      e2e.ProctorAlert(R"({"alert":{"title":"监考提醒","msg":"网络已恢复","okTitle":"确定"},"data":{"id":8}})"));
  ASSERT_TRUE(e2e.WaitUntil(
      "the alert over the exam", [&] { return WindowOverTheExam(e2e, exam.id).has_value(); }, 20s))
      << e2e.LastWait() << "\n"
      << e2e.ProgramLog("easemob.txt");
  e2e.Screenshot("alert-after-restart");
}

// After the page's log-out the candidate logs in again in the client's own login window (account,
// password, the code of the picture): the login window goes and a new exam window brings the
// exam page back at the main address, with a new IM login of its cookies.
TEST_F(ExamRun, AfterThePagesLogOutTheNativeLoginBringsTheExamPageBack) {
  std::string first, second;
  ASSERT_NO_FATAL_FAILURE(StartToTheExamPage(&first));
  ASSERT_TRUE(e2e.PagePress("main", "LoginOutFromWeb"));
  std::optional<XWindow> login;
  ASSERT_TRUE(e2e.WaitUntil(
      "the login window",
      [&] {
        auto windows = e2e.ProgramWindows();
        if (windows.size() != 1 || FullScreen(windows[0])) return false;
        login = windows[0];
        return true;
      },
      20s))
      << e2e.LastWait() << "\n"
      << Describe(e2e.ProgramWindows());
  ASSERT_TRUE(e2e.WaitUntil(
      "the code picture fetched", [&] { return !e2e.sim().Events("/num/code").empty(); }, 20s))
      << e2e.LastWait();
  std::string code = e2e.sim().LastCode();
  ASSERT_EQ(code.size(), 4u);
  // UserLogin.xml: the form column right of the 380-pixel banner, fields 48 high, 20 apart.
  struct Field {
    int x, y;
    std::string text;
  };
  for (const Field& f :
       {Field{640, 228, E2eFixture::kUser}, Field{640, 296, E2eFixture::kPassword}, Field{574, 364, code}}) {
    ASSERT_TRUE(e2e.Click(login->x + f.x, login->y + f.y));
    ASSERT_TRUE(e2e.Type(f.text));
  }
  e2e.Screenshot("native-login");
  ASSERT_TRUE(e2e.Click(login->x + 640, login->y + 444));  // "登录"
  auto account = e2e.WaitEvent(
      "/login/account", [](const testsupport::SimEvent&) { return true; }, 20s);
  ASSERT_TRUE(account) << e2e.LastWait();
  ASSERT_TRUE(e2e.WaitUntil(
      "the exam page again", [&] { return e2e.PageResults("loaded", "main").size() == 2; }, 30s))
      << e2e.LastWait() << "\n"
      << e2e.ProgramLog("logininfo.txt");
  EXPECT_TRUE(e2e.sim().Events("/exam/test/examcode").back().notes["session_uid"] == "10001");
  ASSERT_TRUE(e2e.WaitUntil(
      "the exam window full screen again",
      [&] {
        auto windows = e2e.ProgramWindows();
        return windows.size() == 1 && FullScreen(windows[0]);
      },
      10s))
      << e2e.LastWait() << "\n"
      << Describe(e2e.ProgramWindows());
  ASSERT_TRUE(e2e.WaitUntil(
      "a new IM login", [&] { return (second = e2e.ImSession()) != first && !second.empty(); }, 20s))
      << e2e.LastWait();
  e2e.Screenshot("exam-page-again");
}
