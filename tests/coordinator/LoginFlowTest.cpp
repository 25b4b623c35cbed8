// The coordinator's login flow: what each report of the login controller and each request of the
// login and verification windows does, with stand-in windows that record what they receive; and
// runs against the simulated platform with the real login controller and verification windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "common/Time.h"
#include "coordinator/CTavroWebExamSystemDlg.h"
#include "coordinator/VerificationWindow.h"
#include "login/CLoginUI.h"
#include "login/CFirewallVerifyController.h"
#include "support/FakeCoordinatorServices.h"
#include "support/FakeImClients.h"
#include "support/SimFixture.h"
#include "support/TestSupport.h"
#include "support/kit/ModalGuard.h"
#include "support/kit/SkinTestDriver.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "ui/CStartUI.h"

using namespace ui;
using namespace std::chrono_literals;

namespace {

// One simulated platform and installation for the binary (the endpoints read settings once).
struct Installation {
  // The environment variable and the executable directory are set before the simulator is built
  // and the settings are loaded, so code that asks for either path during those steps already gets
  // the temporary directory.
  Installation() {
    ::setenv("TAVRO_COMMON_APPDATA", (dir.path() + "appdata/").c_str(), 1);
    common::SetExeDirForTesting(dir.wpath());
    testsupport::SimFixture::Options options;
    options.installDir = dir.path();
    sim = std::make_unique<testsupport::SimFixture>(options);
    // Loaded last, after the simulator was constructed on the same directory, so whatever it has
    // put into settings.ini by then is read as well.
    common::Settings::Instance().LoadFrom(dir.wpath() + L"settings.ini");
  }
  // Declared before sim: members are destroyed in reverse order, so the simulator goes first,
  // while its directory still exists.
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::SimFixture> sim;
};
// Built on the first call and shared by the tests that follow in this process. State left in the
// simulator therefore carries over from test to test unless it is cleared or reset.
Installation& Install() {
  static Installation installation;
  return installation;
}

// The IM login always goes through (the IM client is not what these tests look at).
struct AcceptingIMLogin : login::IMLoginService {
  virtual ~AcceptingIMLogin() = default;
  bool Login(const std::string&, const std::string&, std::string&) override {
    ++logins;
    return true;
  }
  void Logout() override {}
  std::atomic<int> logins{0};
};

// Forwards the start flow's request to the real login controller.
struct ControllerLoginService : LoginService {
  explicit ControllerLoginService(login::CLoginUIController& c) : controller(c) {}
  // True only means that the request was handed over. The address or the error comes later, as the
  // controller's report to the login flow.
  bool RequestUnitLoginUrl(const std::wstring& unitId) override {
    controller.RequestUnitLoginUrl(unitId);
    return true;
  }
  void StopLoginWorkers() override { controller.StopLoginWork(); }
  login::CLoginUIController& controller;
};

// A received message flattened to plain values, so that whole sequences can be compared with ==.
// Payloads of other types than the ones copied by StandIn leave text and ok at their defaults.
struct Got {
  unsigned id = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
  std::wstring text;  // a text payload, or the start result's text
  bool ok = false;    // the start result's flag
  bool operator==(const Got&) const = default;
};
// Builds an expected message. Arguments left out are still compared, as zero, empty text or false,
// so an unexpected parameter or text makes the comparison fail.
Got G(unsigned id, std::uintptr_t wParam = 0, std::intptr_t lParam = 0, std::wstring text = L"", bool ok = false) {
  Got g;
  g.id = id;
  g.wParam = wParam;
  g.lParam = lParam;
  g.text = std::move(text);
  g.ok = ok;
  return g;
}
// Found by gtest when it prints a failed comparison; the wide text is converted because the stream
// is narrow.
std::ostream& operator<<(std::ostream& os, const Got& g) {
  return os << "{" << g.id << "," << g.wParam << "," << g.lParam << "," << common::WideToUtf8(g.text) << "}";
}

// What the windows were asked to do, keyed by window id and kept after a window is gone. The made
// map counts creations, not live windows: one window replaced twice gives 3. Reading with []
// inserts an empty entry, so checks that a window was never made use count() instead.
struct Journal {
  std::map<int, int> made;
  std::map<int, std::vector<Got>> got;
  std::map<int, std::wstring> address;  // what 1015 was opened with
};

class StandIn : public kit::Window {
 public:
  StandIn(int id, kit::Handle notify, Journal& journal) : id_(id), notify_(notify), journal_(journal) {}
  std::intptr_t HandleMessage(kit::Message& msg) override {
    // WM_DESTROY is left out so that a window's last record stays the message that was sent to it,
    // for example the WM_CLOSE that ended it.
    if (msg.id != kit::WM_DESTROY) {
      Got g = G(msg.id, msg.wParam, msg.lParam);
      // Get yields null when the payload has another type, so each message takes the branch that
      // fits it, or none.
      if (auto* t = msg.Get<std::wstring>()) g.text = *t;
      if (auto* r = msg.Get<net::StatusResult>()) g.text = r->message;
      // The comma keeps both assignments under the if; with a semicolon the second would run with
      // a null pointer.
      if (auto* s = msg.Get<StartWindowResult>()) g.text = s->text, g.ok = s->ok;
      journal_.got[id_].push_back(g);
    }
    return kit::Window::HandleMessage(msg);
  }

 protected:
  // Tells the coordinator that the window is gone. A browser opened with a start address reports
  // the plain exam browser's id, so both kinds of request count as one window there, while the
  // journal keeps them apart by id_.
  void OnFinalMessage(kit::Handle) override {
    kit::PostMessage(notify_, WM_WINDOW_DESTROYED, id_ == IDW_EXAM_BROWSER_URL ? IDW_EXAM_BROWSER : id_);
  }

 private:
  int id_;
  kit::Handle notify_;
  Journal& journal_;
};

class LoginFlowTest : public ::testing::Test {
 protected:
  // A failed assertion here skips the test body, but gtest still calls TearDown, which is why that
  // checks dlg for null.
  void SetUp() override {
    ASSERT_TRUE(Install().sim->Running()) << Install().sim->Error();
    sim().ClearFaults();
    sim().ClearEvents();
    for (int id = IDW_LOGIN; id <= IDW_EXAM_CHECK; ++id) {
      if (id == IDW_CAPTCHA) continue;
      factory.Register(id, [this](const WindowRequest& r) -> std::unique_ptr<kit::Window> {
        // The flag is read when the window is requested, not when the maker is registered, so a
        // test may set it at any time before Open.
        if (r.id == IDW_LOGIN && realLoginWindow) {
          auto w = std::make_unique<login::CLoginUI>();
          w->SetDelegate(r.Delegate<login::CLoginUIDelegate>());
          w->SetSchoolName(r.unitName);
          w->SetThirdLogin(r.thirdLogin);
          w->SetShowQR(false);
          if (!w->CreateCentered(IDW_LOGIN, L"LoginUI", L"UserLogin.xml", r.parent, L"")) return nullptr;
          // Only an observer: ownership leaves with the returned pointer, so this is valid only as
          // long as the new owner keeps the window.
          loginWindow = w.get();
          journal.made[r.id]++;
          return w;
        }
        auto w = std::make_unique<StandIn>(r.id, r.notify, journal);
        w->Create();
        journal.made[r.id]++;
        // Recorded only when the request carries a text; a request without one leaves the entry as
        // it was.
        if (auto* a = r.message->Get<std::wstring>()) journal.address[r.id] = *a;
        return w;
      });
    }
    factory.Register(IDW_CAPTCHA, [this](const WindowRequest& r) -> std::unique_ptr<kit::Window> {
      const auto* request = r.message->Get<VerifyWindowRecord>();
      // The window cannot be built without the record of the demand, so a request lacking it
      // produces no window and is not counted.
      if (!request) return nullptr;
      journal.made[r.id]++;
      auto w = std::make_unique<VerificationWindow>(*r.Delegate<LoginFlow>(), net::CServicesApi::Instance(), *request);
      if (!w->Create(r.parent)) return nullptr;
      lastVerify = w.get();
      return w;
    });
    // The fake fills every service place except the login service, which leads to the real
    // controller. This lets tests either call the flow directly or run the whole way to the
    // simulator.
    dlg = std::make_unique<CTavroWebExamSystemDlg>(
        factory, CoordinatorServices{fake, fake, fake, fake, fake, loginService, fake, fake, fake},
        Controllers{imClients, easemob, controller});
    dlg->Create();
    // Stands for a unit already chosen; its id 1001 is what the simulator later sees as the fid
    // parameter.
    dlg->unit() = UnitData{L"1001", L"示例大学", L"token", false};
  }
  void TearDown() override {
    if (dlg) dlg->Destroy();
    dlg.reset();
  }
  static testsupport::SimFixture& sim() { return *Install().sim; }
  LoginFlow& flow() { return dlg->flows().login; }
  // Opens a window the way the coordinator is asked to at run time, by a posted message. It
  // carries only the id, so no address is recorded.
  void Open(int id) {
    kit::PostMessage(dlg->handle(), WM_OPEN_WINDOW, id);
    kit::ProcessPostedMessages();
  }
  // Several rounds, because handling one message may post another, such as the notice that a
  // closed window was destroyed.
  void Pump() {
    for (int i = 0; i < 3; ++i) kit::ProcessPostedMessages();
  }
  std::vector<unsigned> Ids(int window) {
    std::vector<unsigned> ids;
    for (const Got& g : journal.got[window]) ids.push_back(g.id);
    return ids;
  }

  Journal journal;
  // Set by the maker and not reset when the window closes, so it must not be used once the
  // verification has ended.
  VerificationWindow* lastVerify = nullptr;
  bool realLoginWindow = false;  // 1001 is the real login window (else a stand-in)
  login::CLoginUI* loginWindow = nullptr;
  WindowFactory factory;
  testsupport::FakeCoordinatorServices fake;
  testsupport::FakeImClients imClients;
  im::CEasemobController easemob{imClients, common::NowMillis};
  AcceptingIMLogin imLogin;
  // The comma expression runs Install() first, so the settings are loaded before the services
  // instance is fetched here. Members are initialised before SetUp, which would be too late for
  // this.
  login::CLoginUIController controller{(Install(), net::CServicesApi::Instance()), imLogin};
  ControllerLoginService loginService{controller};
  // Declared last and so destroyed first, while the services and controllers it was given still
  // exist.
  std::unique_ptr<CTavroWebExamSystemDlg> dlg;
};

TEST_F(LoginFlowTest, ControllerReportsReachTheLoginWindowAsItsMessages) {
  flow().OnCaptchaImage(L"/x/verify.png");  // no login window yet: dropped
  Open(IDW_LOGIN);
  flow().OnCaptchaImage(L"/x/verify.png");
  login::QRCodeBitmap bitmap;
  flow().OnQRCodeImage(bitmap);
  flow().OnQRCodeState(net::QRCodeState{});
  flow().OnQRCodeError(net::StatusResult{false, L"无法获取到二维码"});
  flow().OnQRLoginResult(net::StatusResult{false, L"二维码登录失败"});
  flow().OnPasswordLoginResult(net::StatusResult{false, L"用户名或密码错误"});
  flow().OnLoginFinished(net::StatusResult{false, L"登录失败"});
  Pump();
  // Eight reports were made but seven are expected, as the first had no window to go to. A failed
  // password login and a failed finish arrive as the same message and differ only in text.
  EXPECT_EQ(journal.got[IDW_LOGIN],
            (std::vector<Got>{G(login::WM_LOGIN_CAPTCHA_IMAGE, 0, 0, L"/x/verify.png"), G(login::WM_LOGIN_QR_IMAGE),
                              G(login::WM_LOGIN_QR_STATE), G(login::WM_LOGIN_QR_ERROR, 0, 0, L"无法获取到二维码"),
                              G(login::WM_LOGIN_QR_FAILED, 0, 0, L"二维码登录失败"),
                              G(login::WM_LOGIN_PASSWORD_FAILED, 0, 0, L"用户名或密码错误"),
                              G(login::WM_LOGIN_PASSWORD_FAILED, 0, 0, L"登录失败")}));
  EXPECT_EQ(journal.made.count(IDW_EXAM_BROWSER), 0u);
}

TEST_F(LoginFlowTest, SuccessfulLoginHidesTheLoginWindowAndBringsTheExamPageBack) {
  Open(IDW_LOGIN);
  Open(IDW_EXAM_BROWSER);  // a window left over from before the log-out
  net::LoginUserRecord user;
  user.userId = 10001;
  user.name = L"张三";
  flow().OnLoginUser(user);
  EXPECT_EQ(dlg->currentUser().UserId(), 10001);
  EXPECT_EQ(dlg->currentUser().Name(), L"张三");
  // Both ways of logging in must have the same effect. The exam window was opened once above, and
  // each pass replaces it: 1 + 2 = 3.
  for (auto report : {&LoginFlow::OnPasswordLoginResult, &LoginFlow::OnQRLoginResult}) {
    (flow().*report)(net::StatusResult{true, L""});
    Pump();
  }
  EXPECT_EQ(Ids(IDW_LOGIN), (std::vector<unsigned>{login::WM_LOGIN_HIDE, login::WM_LOGIN_HIDE}));
  EXPECT_EQ(journal.made[IDW_EXAM_BROWSER], 3) << "each login replaces the exam window";
  EXPECT_TRUE(dlg->IsLive(IDW_EXAM_BROWSER));
  EXPECT_TRUE(journal.address[IDW_EXAM_BROWSER].empty()) << "the main address, not a start address";

  // Unlike the two reports above, this one closes the login window instead of hiding it, and it
  // also replaces the exam window, making the fourth.
  flow().OnLoginFinished(net::StatusResult{true, L""});
  Pump();
  EXPECT_EQ(journal.got[IDW_LOGIN].back(), (G(kit::WM_CLOSE, 1)));
  EXPECT_EQ(journal.made[IDW_EXAM_BROWSER], 4);
}

TEST_F(LoginFlowTest, LoginWindowInitClosesTheExamWindowsSecondTabAndQuitLeaves) {
  Open(IDW_EXAM_BROWSER);
  flow().OnLoginWindowInit();
  Pump();
  EXPECT_EQ(journal.got[IDW_EXAM_BROWSER], (std::vector<Got>{G(kit::WM_CLOSE, 4)}));

  testsupport::ModalGuard guard;
  // The zero timer fires once DoModal runs its event loop, so the quit request arrives from inside
  // the loop it has to end.
  QTimer::singleShot(0, [&] { flow().OnQuit(); });
  dlg->DoModal();  // returns: the exit procedure closed the coordinator
  EXPECT_FALSE(guard.Fired());
  EXPECT_EQ(fake.CallsOf({"ShowHideTaskBar"}).back(), "ShowHideTaskBar(0)");
}

TEST_F(LoginFlowTest, UnitAddressOpensTheExamBrowserOnlyOnSuccessAndAlwaysAnswersTheStartWindow) {
  Open(IDW_START);
  flow().OnUnitLoginUrl(login::UnitLoginUrlResult{false, L"无法获取考试地址", L""});
  Pump();
  EXPECT_EQ(journal.made.count(IDW_EXAM_BROWSER_URL), 0u);
  EXPECT_EQ(journal.got[IDW_START], (std::vector<Got>{G(WM_START_RESULT, 0, 0, L"无法获取考试地址", false)}));
  flow().OnUnitLoginUrl(login::UnitLoginUrlResult{true, L"", L"https://exam.example/unit"});
  Pump();
  EXPECT_EQ(journal.made[IDW_EXAM_BROWSER_URL], 1);
  EXPECT_EQ(journal.address[IDW_EXAM_BROWSER_URL], L"https://exam.example/unit");
  EXPECT_EQ(journal.got[IDW_START].back(), (G(WM_START_RESULT, 0, 0, L"", true)));
}

TEST_F(LoginFlowTest, LiveStartReachesTheUnitAddressFromTheSimulator) {
  Open(IDW_START);
  dlg->flows().start.OnStartWindowReady();
  // The start window is answered on success and on failure alike, so its answer is a dependable
  // signal to wait for; the Pump after it lets the posted opening of the browser finish.
  ASSERT_TRUE(testsupport::WaitFor([&] { return !journal.got[IDW_START].empty(); }));
  Pump();
  ASSERT_EQ(journal.made[IDW_EXAM_BROWSER_URL], 1);
  // rfind with position 0 tests for a prefix: the address must begin with the simulator's base,
  // whatever path follows.
  EXPECT_EQ(journal.address[IDW_EXAM_BROWSER_URL].rfind(common::Utf8ToWide(sim().HttpBase()), 0), 0u)
      << common::WideToUtf8(journal.address[IDW_EXAM_BROWSER_URL]);
  EXPECT_TRUE(journal.got[IDW_START][0].ok);
  auto asked = sim().Events("/cflogin/kskhdunit");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].params["fid"], "1001");

  // With the server answering 500, the second start must add a failed answer with a text, while
  // the browser count stays at 1.
  sim().SetFault("/cflogin/kskhdunit", {.mode = "status", .status = 500});
  dlg->flows().start.OnStartWindowReady();
  ASSERT_TRUE(testsupport::WaitFor([&] { return journal.got[IDW_START].size() == 2; }));
  Pump();
  EXPECT_FALSE(journal.got[IDW_START][1].ok);
  EXPECT_FALSE(journal.got[IDW_START][1].text.empty());
  EXPECT_EQ(journal.made[IDW_EXAM_BROWSER_URL], 1) << "no browser after a failure";
}

TEST_F(LoginFlowTest, CodeLoginFromTheWindowLogsTheUserInAndReopensTheExamPage) {
  Open(IDW_LOGIN);
  flow().OnRefreshCaptcha();
  // The code is read only after the picture's message has arrived, since LastCode must belong to
  // the picture just requested.
  ASSERT_TRUE(testsupport::WaitFor([&] { return !journal.got[IDW_LOGIN].empty(); }));
  flow().OnCodeLogin(L"student1", L"Passw0rd!", common::Utf8ToWide(sim().LastCode()));
  ASSERT_TRUE(testsupport::WaitFor([&] { return journal.made[IDW_EXAM_BROWSER] == 1; }));
  EXPECT_EQ(dlg->currentUser().UserId(), 10001);
  EXPECT_EQ(imLogin.logins, 1);
  EXPECT_EQ(imClients.inits, 1) << "the IM channel was prepared before the IM login";
  EXPECT_EQ(Ids(IDW_LOGIN).back(), login::WM_LOGIN_HIDE);

  // The hidden login window is still alive, so a later failure reaches it too.
  flow().OnPhoneLogin(L"13800000001", L"wrong");
  ASSERT_TRUE(testsupport::WaitFor([&] { return Ids(IDW_LOGIN).back() == login::WM_LOGIN_PASSWORD_FAILED; }));
  EXPECT_EQ(journal.got[IDW_LOGIN].back().text, L"用户名或密码错误");
}

TEST_F(LoginFlowTest, VerificationDemandOpensOneWindowPerKeyAndReportsTheOutcomeToTheLogin) {
  Open(IDW_LOGIN);
  net::VerifyRequest demand{true, sim().HttpBase() + "/verify/submit", "ucode", sim().HttpBase() + "/verify/pic.png"};
  flow().OnVerifyRequired(demand);
  Pump();
  ASSERT_NE(lastVerify, nullptr);
  EXPECT_TRUE(flow().HasVerification(1));
  flow().OnVerifyRequired(demand);  // the same key: nothing new
  Pump();
  EXPECT_EQ(journal.made[IDW_CAPTCHA], 1);
  EXPECT_EQ(dlg->VerifyWindowCount(), 1u);
  // The window's picture came through the flow and the key's controller.
  ASSERT_TRUE(testsupport::WaitFor([&] {
    return lastVerify->FindControl(L"identify_code_btn")->GetBkImage() ==
           login::CFirewallVerifyController::PicturePath();
  }));
  lastVerify->FindControl(L"identify_code_redit")->SetText(common::Utf8ToWide(sim().LastVerifyCode()));
  kit::SimulateClick(*lastVerify, L"identify_code_submit_btn");
  // The submitted code ends the verification; from here on the window may be gone, so lastVerify
  // is no longer touched.
  ASSERT_TRUE(testsupport::WaitFor([&] { return !flow().HasVerification(1); }));
  Pump();
  EXPECT_EQ(dlg->VerifyWindowCount(), 0u);
  EXPECT_EQ(journal.got[IDW_LOGIN], (std::vector<Got>{G(WM_CAPTCHA_RESULT, 1, 1)}));
  EXPECT_EQ(sim().Events("/verify/submit").size(), 1u);
}

// The candidate's path through the real windows: the login window asks for a code picture, the
// server wants a verification first, the verification window takes the code, the login window
// submits again by itself, and the exam page comes back while the login window steps aside.
TEST_F(LoginFlowTest, LoginThroughAVerificationDemandAsTheCandidateSeesIt) {
  realLoginWindow = true;
  sim().Configure("login.verify_nth", "1");
  Open(IDW_LOGIN);
  ASSERT_NE(loginWindow, nullptr);
  auto* codeButton = loginWindow->FindControl(L"yzm_btn");
  ASSERT_TRUE(testsupport::WaitFor([&] { return codeButton->IsEnabled(); }));
  EXPECT_NE(codeButton->GetBkImage(), L"re_button.png");
  // The space and the ampersand have to be escaped in a request; logging in as user 10002 below
  // shows that both values arrive intact.
  loginWindow->FindControl(L"uname_redit")->SetText(L"li si");
  loginWindow->FindControl(L"pwd_redit")->SetText(L"p@ss w&rd");
  loginWindow->FindControl(L"yzm_redit")->SetText(common::Utf8ToWide(sim().LastCode()));
  kit::SimulateClick(*loginWindow, L"userLoginBtn");
  ASSERT_TRUE(testsupport::WaitFor([&] { return lastVerify != nullptr; })) << "no verification window";
  EXPECT_FALSE(loginWindow->FindControl(L"userLoginBtn")->IsEnabled()) << "the login waits for the verification";
  ASSERT_TRUE(testsupport::WaitFor([&] {
    return lastVerify->FindControl(L"identify_code_btn")->GetBkImage() ==
           login::CFirewallVerifyController::PicturePath();
  }));
  lastVerify->FindControl(L"identify_code_redit")->SetText(common::Utf8ToWide(sim().LastVerifyCode()));
  kit::SimulateClick(*lastVerify, L"identify_code_submit_btn");
  // Login is not clicked a second time: the verification's outcome makes the window submit again.
  // The longer limit covers both round trips.
  ASSERT_TRUE(testsupport::WaitFor([&] { return journal.made[IDW_EXAM_BROWSER] == 1; }, 10s));
  Pump();
  EXPECT_FALSE(loginWindow->IsVisible()) << "the login window steps aside";
  EXPECT_TRUE(loginWindow->IsAlive());
  EXPECT_EQ(dlg->currentUser().UserId(), 10002);
  EXPECT_EQ(dlg->currentUser().Name(), L"李四");
  EXPECT_EQ(sim().Events("/login/account").size(), 2u) << "the demand, then the login again";
  EXPECT_EQ(dlg->VerifyWindowCount(), 0u);
  // SetUp clears only faults and events, so this setting of the shared simulator is put back by
  // hand for the tests that follow.
  sim().Configure("login.verify_nth", "");

  // The next log-out asks for the login window again: the same window comes back, reset.
  Open(IDW_LOGIN);
  Pump();
  // Still one creation, so the window was shown again rather than rebuilt, and the loginWindow
  // pointer remains valid for the checks below.
  EXPECT_EQ(journal.made[IDW_LOGIN], 1);
  EXPECT_TRUE(loginWindow->IsVisible());
  EXPECT_EQ(loginWindow->FindControl(L"uname_redit")->GetText(), L"");
}

}  // namespace
