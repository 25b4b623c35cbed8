// The login controller against the simulated platform and a real prosody: every flow, in the
// order its delegate calls arrive, and the QR poll's timing (on a clock the test moves: the
// poll's pauses are read off the clock instead of being sat through).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "LoginTestEnv.h"
#include "common/Paths.h"
#include "common/Strings.h"
#include "im/CEMClientManage.h"
#include "login/CLoginUIController.h"
#include "net/LoginCookies.h"
#include "support/ManualClock.h"

namespace {

using namespace std::chrono_literals;
using login::CLoginUIController;
using Clock = std::chrono::steady_clock;

// Records every delegate call: its name and the argument that matters.
class Recorder : public login::CLoginUIControllerDelegate {
 public:
  virtual ~Recorder() = default;
  struct Call {
    std::string op;
    net::StatusResult status;
    net::QRCodeState state;
    net::LoginUserRecord user;
    net::VerifyRequest verify;
    login::QRCodeBitmap bitmap;
    login::UnitLoginUrlResult url;
    std::wstring path;
  };

  void OnQRCodeImage(login::QRCodeBitmap bitmap) override {
    Add("OnQRCodeImage", [&](Call& c) { c.bitmap = bitmap; });
  }
  void OnQRCodeState(net::QRCodeState state) override {
    Add("OnQRCodeState", [&](Call& c) { c.state = state; });
  }
  void OnQRCodeError(net::StatusResult r) override {
    Add("OnQRCodeError", [&](Call& c) { c.status = r; });
  }
  void OnVerifyRequired(net::VerifyRequest v) override {
    Add("OnVerifyRequired", [&](Call& c) { c.verify = v; });
  }
  void OnLoginUser(net::LoginUserRecord u) override {
    Add("OnLoginUser", [&](Call& c) { c.user = u; });
  }
  void OnPasswordLoginResult(net::StatusResult r) override {
    Add("OnPasswordLoginResult", [&](Call& c) { c.status = r; });
  }
  void OnQRLoginResult(net::StatusResult r) override {
    Add("OnQRLoginResult", [&](Call& c) { c.status = r; });
  }
  void OnLoginFinished(net::StatusResult r) override {
    Add("OnLoginFinished", [&](Call& c) { c.status = r; });
  }
  void OnCaptchaImage(std::wstring path) override {
    Add("OnCaptchaImage", [&](Call& c) { c.path = path; });
  }
  void OnBeforeIMLogin() override {
    // What the coordinator does: a fresh IM client for the login that follows.
    im::CEMClientManage::GetInstance().InitEMClient();
    Add("OnBeforeIMLogin", [](Call&) {});
  }
  void OnUnitLoginUrl(login::UnitLoginUrlResult r) override {
    Add("OnUnitLoginUrl", [&](Call& c) { c.url = r; });
  }

  // Waits until a call named op has arrived (the n-th one); false after the timeout.
  bool WaitFor(const std::string& op, int n = 1, std::chrono::milliseconds timeout = 15s) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return CountLocked(op) >= n; });
  }
  int Count(const std::string& op) {
    std::lock_guard<std::mutex> lock(mutex_);
    return CountLocked(op);
  }
  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  std::vector<std::string> Ops() {
    std::vector<std::string> ops;
    for (const Call& c : Calls()) ops.push_back(c.op);
    return ops;
  }
  Call Last(const std::string& op) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
      if (it->op == op) return *it;
    return Call{};
  }

 private:
  void Add(const char* op, const std::function<void(Call&)>& fill) {
    Call c;
    c.op = op;
    fill(c);
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(c));
    cv_.notify_all();
  }
  int CountLocked(const std::string& op) const {
    int n = 0;
    for (const Call& c : calls_) n += c.op == op;
    return n;
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Call> calls_;
};

// The program's IM login: the one IM client of the process.
struct ProcessIMLogin : login::IMLoginService {
  virtual ~ProcessIMLogin() = default;
  bool Login(const std::string& user, const std::string& password, std::string& error) override {
    const bool ok = im::CEMClientManage::GetInstance().Login(user, password, error);
    ++ended;
    return ok;
  }
  void Logout() override {
    if (auto client = im::CEMClientManage::GetInstance().GetClient()) client->logout();
  }
  std::atomic<int> ended{0};  // IM logins that have returned
};

class LoginController : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env().error.empty()) << env().error;
    sim().ClearEvents();
    sim().ClearFaults();
    sim().Configure("login.verify_nth", "");
    sim().Configure("login.require_vcode", "");
  }
  void TearDown() override {
    controller.reset();  // stops the workers before the recorder goes
    if (auto client = im::CEMClientManage::GetInstance().GetClient()) client->logout();
  }
  static logintest::LoginEnv& env() { return logintest::Env(true); }
  static testsupport::SimFixture& sim() { return *env().sim; }
  static size_t Polls() { return sim().Events("/api/qrloginmonitor").size(); }

  static ProcessIMLogin& imLogin() {
    static ProcessIMLogin login;
    return login;
  }
  // Lets the QR poll's running pause pass and waits for the answer of the poll that follows.
  ::testing::AssertionResult NextPoll(Recorder& r) {
    const int states = r.Count("OnQRCodeState");
    const testsupport::ManualClock::PendingPause pause = clock.WaitForPause();
    if (!pause) return ::testing::AssertionFailure() << "the QR poll did not pause: " << pause.what;
    clock.Advance(pause.left);
    if (!r.WaitFor("OnQRCodeState", states + 1))
      return ::testing::AssertionFailure() << "no poll answer after the pause";
    return ::testing::AssertionSuccess();
  }
  // Every task of the controller has ended (and reported all it had to report).
  ::testing::AssertionResult Ended(const char* what) {
    if (testsupport::WaitFor([&] { return controller->Idle(); }, 10s)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what
                                         << " did not end (pauses running: " << (clock.WaitForPause(0ms) ? "yes" : "no")
                                         << ")";
  }

  Recorder rec;
  testsupport::ManualClock clock;
  // The environment first: the endpoints read the installation's settings once, when first used.
  logintest::LoginEnv& installed = env();
  std::unique_ptr<CLoginUIController> controller =
      std::make_unique<CLoginUIController>(net::CServicesApi::Instance(), imLogin(), &rec, clock);
};

struct PasswordCase {
  const char* label;
  bool byPhone;
};

TEST_F(LoginController, PasswordLoginLogsInToIMAndReportsTheUserThenTheResult) {
  for (const PasswordCase& c : {PasswordCase{"account with code", false}, PasswordCase{"phone", true}}) {
    SCOPED_TRACE(c.label);
    Recorder r;
    controller->SetDelegate(&r);
    if (c.byPhone) {
      controller->PhoneLogin(false, L"13800000001", L"Passw0rd!");
    } else {
      sim().Configure("login.require_vcode", "1");  // the code has to reach the server with its cookie
      controller->RefreshCaptcha();
      ASSERT_TRUE(r.WaitFor("OnCaptchaImage"));
      std::wstring picture = r.Last("OnCaptchaImage").path;
      EXPECT_EQ(picture, env().InstallDirW() + L"appdata/Temp/verify.png");
      EXPECT_EQ(testsupport::ReadFile(common::NativePath(picture)).substr(1, 3), "PNG");
      controller->CodeLogin(L"1001", false, L"student1", L"Passw0rd!", common::Utf8ToWide(sim().LastCode()));
    }
    ASSERT_TRUE(r.WaitFor("OnPasswordLoginResult"));
    auto ops = r.Ops();
    if (!c.byPhone) ops.erase(ops.begin());  // the code picture
    EXPECT_EQ(ops, (std::vector<std::string>{"OnBeforeIMLogin", "OnLoginUser", "OnPasswordLoginResult"}));
    EXPECT_TRUE(r.Last("OnPasswordLoginResult").status.ok)
        << common::WideToUtf8(r.Last("OnPasswordLoginResult").status.message);
    auto user = r.Last("OnLoginUser").user;
    EXPECT_EQ(user.userId, 10001);
    EXPECT_EQ(user.name, L"张三");
    EXPECT_EQ(user.imUserName, "im10001");
    auto client = im::CEMClientManage::GetInstance().GetClient();
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->isLoggedIn());
    client->logout();
    sim().Configure("login.require_vcode", "");
  }
  std::string info = env().Log(L"logininfo.txt");
  EXPECT_NE(info.find("uname:[student1],name:[张三],uid:[10001]\r\n"), std::string::npos) << info;
  EXPECT_NE(info.find("uname:[13800000001],name:[张三],uid:[10001]\r\n"), std::string::npos) << info;
  std::string logs = env().AllLogs();
  EXPECT_EQ(logs.find("Passw0rd!"), std::string::npos);
  EXPECT_EQ(logs.find("imSecret1"), std::string::npos);
}

TEST_F(LoginController, VerificationDemandOnTheNthLoginReportsOnlyTheRequest) {
  sim().Configure("login.verify_nth", "2");
  controller->AccountLogin(L"1001", false, L"student1", L"Passw0rd!");
  ASSERT_TRUE(rec.WaitFor("OnPasswordLoginResult"));
  controller->AccountLogin(L"1001", false, L"student1", L"Passw0rd!");
  ASSERT_TRUE(rec.WaitFor("OnVerifyRequired"));
  auto verify = rec.Last("OnVerifyRequired").verify;
  EXPECT_TRUE(verify.needVerify);
  EXPECT_EQ(verify.unlockFormPath, sim().HttpBase() + "/verify/submit");
  EXPECT_EQ(verify.codeParamName, "ucode");
  EXPECT_EQ(verify.picturePath, sim().HttpBase() + "/verify/pic.png");
  ASSERT_TRUE(Ended("the login task"));
  EXPECT_EQ(rec.Count("OnPasswordLoginResult"), 1);
  EXPECT_EQ(rec.Count("OnLoginUser"), 1);
}

TEST_F(LoginController, AnswerWithoutRealnameReportsTheTypedName) {
  ASSERT_TRUE(sim().AddUser(R"({"name":"wang5","password":"pw5","phone":"13800000005","uid":"10005",)"
                            R"("realname":"","schoolid":"1001","im_user":"im10001","im_password":"imSecret1"})"));
  controller->AccountLogin(L"1001", false, L"wang5", L"pw5");
  ASSERT_TRUE(rec.WaitFor("OnPasswordLoginResult"));
  ASSERT_EQ(rec.Count("OnLoginUser"), 1);
  EXPECT_EQ(rec.Last("OnLoginUser").user.name, L"wang5");
  EXPECT_EQ(rec.Last("OnLoginUser").user.userId, 10005);
}

TEST_F(LoginController, IMFailureAfterAGoodPasswordReportsTheIMTextAndNoUser) {
  ASSERT_TRUE(sim().AddUser(R"({"name":"zhao6","password":"pw6","phone":"13800000006","uid":"10006",)"
                            R"("realname":"赵六","schoolid":"1001","im_user":"ghost6","im_password":"nope"})"));
  controller->AccountLogin(L"1001", false, L"zhao6", L"pw6");
  ASSERT_TRUE(rec.WaitFor("OnPasswordLoginResult"));
  EXPECT_EQ(rec.Ops(), (std::vector<std::string>{"OnBeforeIMLogin", "OnPasswordLoginResult"}));
  auto status = rec.Last("OnPasswordLoginResult").status;
  EXPECT_FALSE(status.ok);
  EXPECT_FALSE(status.message.empty());
}

TEST_F(LoginController, RefusedPasswordReportsTheServersText) {
  controller->AccountLogin(L"1001", false, L"student1", L"wrong");
  ASSERT_TRUE(rec.WaitFor("OnPasswordLoginResult"));
  EXPECT_EQ(rec.Ops(), std::vector<std::string>{"OnPasswordLoginResult"});
  EXPECT_FALSE(rec.Last("OnPasswordLoginResult").status.ok);
  EXPECT_EQ(rec.Last("OnPasswordLoginResult").status.message, L"用户名或密码错误");
}

// A code picture whose header declares a size the window's decoder would build (26 bytes of GIF
// for 30000 x 1000 px) is no picture: the window is given none and keeps its refresh button.
TEST_F(LoginController, ACodePictureDeclaringAHugeSizeReachesTheWindowAsNone) {
  controller->RefreshCaptcha();
  ASSERT_TRUE(rec.WaitFor("OnCaptchaImage")) << "no first code picture";
  const std::wstring picture = rec.Last("OnCaptchaImage").path;
  ASSERT_FALSE(picture.empty());
  const std::string earlier = testsupport::ReadFile(common::NativePath(picture));
  sim().SetFault("/num/code", {.mode = "picture", .format = "gif", .width = 30000, .height = 1000});
  // A refresh while the first request's worker still runs is ignored: the next one waits for its end.
  ASSERT_TRUE(testsupport::WaitFor([&] { return controller->CaptchaIdle(); }, 10s))
      << "the first request's worker did not end after its picture";
  controller->RefreshCaptcha();
  ASSERT_TRUE(rec.WaitFor("OnCaptchaImage", 2)) << "no answer to the second request";
  EXPECT_EQ(rec.Last("OnCaptchaImage").path, L"");
  EXPECT_EQ(testsupport::ReadFile(common::NativePath(picture)), earlier);
}

TEST_F(LoginController, SecondCaptchaRequestWhileOneRunsDoesNothing) {
  sim().SetFault("/num/code", {.mode = "delay", .delayMs = 400, .count = 1});
  controller->RefreshCaptcha();
  EXPECT_FALSE(controller->CaptchaIdle());
  controller->RefreshCaptcha();
  ASSERT_TRUE(rec.WaitFor("OnCaptchaImage"));
  ASSERT_TRUE(Ended("the code picture's task"));
  EXPECT_EQ(rec.Count("OnCaptchaImage"), 1);
  EXPECT_EQ(sim().Events("/num/code").size(), 1u);
  EXPECT_TRUE(controller->CaptchaIdle());
  controller->RefreshCaptcha();  // idle again: a new picture
  ASSERT_TRUE(rec.WaitFor("OnCaptchaImage", 2));
}

TEST_F(LoginController, FailedCodePictureReportsAnEmptyPath) {
  sim().SetFault("/num/code", {.mode = "status", .status = 500});
  controller->RefreshCaptcha();
  ASSERT_TRUE(rec.WaitFor("OnCaptchaImage"));
  EXPECT_EQ(rec.Last("OnCaptchaImage").path, L"");
}

TEST_F(LoginController, WorkerThatIsCutOffNeverReports) {
  sim().SetFault("/login/account", {.mode = "delay", .delayMs = 1500, .count = 1});
  const int imLogins = imLogin().ended;
  controller->AccountLogin(L"1001", false, L"student1", L"Passw0rd!");
  ASSERT_TRUE(sim().WaitForArrivals("/login/account", 1, 10s, "the login request"));  // held in the simulator
  auto begin = Clock::now();
  controller->StopLoginWork();
  EXPECT_LT(Clock::now() - begin, 900ms);
  controller.reset();
  // The worker that was cut off goes on to its end: the answer, the IM account, the IM login.
  ASSERT_TRUE(sim().WaitForEvents("/login/account", 1, 10s, "the held answer"));
  ASSERT_TRUE(testsupport::WaitFor([&] { return imLogin().ended > imLogins; }, 10s))
      << "the cut-off worker's IM login did not come";
  EXPECT_TRUE(rec.Ops().empty()) << rec.Ops().front();
  EXPECT_EQ(sim().Events("/login/account").size(), 1u) << "the request was answered meanwhile";
}

TEST_F(LoginController, UnitAddressReportsTheAddressOrTheFailure) {
  controller->RequestUnitLoginUrl(L"1001");
  ASSERT_TRUE(rec.WaitFor("OnUnitLoginUrl"));
  auto ok = rec.Last("OnUnitLoginUrl").url;
  EXPECT_TRUE(ok.ok);
  EXPECT_FALSE(ok.address.empty());
  sim().SetFault("/cflogin/kskhdunit", {.mode = "malformed"});
  controller->RequestUnitLoginUrl(L"1001");
  ASSERT_TRUE(rec.WaitFor("OnUnitLoginUrl", 2));
  auto bad = rec.Last("OnUnitLoginUrl").url;
  EXPECT_FALSE(bad.ok);
  EXPECT_FALSE(bad.message.empty());
}

TEST_F(LoginController, IMLoginForTheBrowserUsesTheCookieListAndLogsFailures) {
  controller->PhoneLogin(false, L"13800000001", L"Passw0rd!");  // fills the login cookie list
  ASSERT_TRUE(rec.WaitFor("OnPasswordLoginResult"));
  controller->RunEasemobLogin("");
  ASSERT_TRUE(rec.WaitFor("OnLoginUser", 2));
  EXPECT_EQ(rec.Count("OnBeforeIMLogin"), 2);
  EXPECT_EQ(rec.Last("OnLoginUser").user.imUserName, "im10001");

  net::ClearLoginCookies();
  controller->RunEasemobLogin("from-browser");
  ASSERT_TRUE(testsupport::WaitFor([] { return !env().Log(L"loginc.txt").empty(); }, 10s));
  std::string line = env().Log(L"loginc.txt");
  EXPECT_NE(line.find("fun:[CLoginUIController::RunEasemobLogin],json:[from-browser],uid:[0],uname;[],err:["),
            std::string::npos)
      << line;
  EXPECT_EQ(rec.Count("OnLoginUser"), 2);
}

// ---------------------------------------------------------------- QR login

TEST_F(LoginController, QRLoginPollsUntilConfirmedThenFinishes) {
  controller->StartQRLogin();
  ASSERT_TRUE(rec.WaitFor("OnQRCodeImage"));
  login::QRCodeBitmap bitmap = rec.Last("OnQRCodeImage").bitmap;
  EXPECT_FALSE(bitmap.Empty());
  ASSERT_TRUE(rec.WaitFor("OnQRCodeState"));
  EXPECT_EQ(rec.Last("OnQRCodeState").state.type, 2);
  ASSERT_TRUE(sim().QrApp("scan", "student1"));
  ASSERT_TRUE(NextPoll(rec));
  EXPECT_EQ(rec.Last("OnQRCodeState").state.type, 3);
  ASSERT_TRUE(NextPoll(rec));  // a second scanned answer
  EXPECT_EQ(rec.Last("OnQRCodeState").state.type, 3);
  auto scanned = rec.Last("OnQRCodeState").state;
  EXPECT_EQ(scanned.realname, L"张三");
  EXPECT_EQ(scanned.headPicPath, env().InstallDirW() + L"appdata/temp/张三.jpg");
  EXPECT_TRUE(common::FileExists(scanned.headPicPath));
  EXPECT_EQ(sim().Events("/sim/photo/(\\d+)\\.png").size(), 1u) << "the head picture is fetched once";

  ASSERT_TRUE(sim().QrApp("confirm"));
  ASSERT_TRUE(NextPoll(rec));
  ASSERT_TRUE(rec.Last("OnQRCodeState").state.status);
  ASSERT_TRUE(Ended("the QR poll")) << "a confirmed state ends the poll";
  size_t polls = Polls();
  clock.Advance(2s);  // past any pause a poll would take
  EXPECT_EQ(Polls(), polls) << "a confirmed state ends the poll";
  EXPECT_EQ(rec.Count("OnQRLoginResult"), 0) << "the login completes only when the window confirms";

  controller->FinishQRLogin();
  ASSERT_TRUE(rec.WaitFor("OnQRLoginResult"));
  EXPECT_TRUE(rec.Last("OnQRLoginResult").status.ok);
  EXPECT_EQ(rec.Last("OnLoginUser").user.userId, 10001);
  auto ops = rec.Ops();
  ASSERT_GE(ops.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(ops.end() - 3, ops.end()),
            (std::vector<std::string>{"OnBeforeIMLogin", "OnLoginUser", "OnQRLoginResult"}));
}

TEST_F(LoginController, QRPollEndsOnExpiredCancelledAndRejectedCodes) {
  for (auto [action, type] : {std::pair{"expire", 1}, std::pair{"cancel", 4}, std::pair{"reject", -1}}) {
    SCOPED_TRACE(action);
    Recorder r;
    controller->SetDelegate(&r);
    controller->StartQRLogin();
    ASSERT_TRUE(r.WaitFor("OnQRCodeState"));
    ASSERT_TRUE(sim().QrApp(action));
    ASSERT_TRUE(NextPoll(r));
    EXPECT_EQ(r.Last("OnQRCodeState").state.type, type);
    ASSERT_TRUE(Ended("the QR poll"));
    size_t polls = Polls();
    clock.Advance(2s);
    EXPECT_EQ(Polls(), polls);
  }
}

TEST_F(LoginController, QRCodeThatExpiresByItselfEndsThePoll) {
  // The code expires on the simulator's own clock: the poll keeps the program's pace.
  controller = std::make_unique<CLoginUIController>(net::CServicesApi::Instance(), imLogin(), &rec);
  sim().Configure("qr.expire_ms", "300");
  controller->StartQRLogin();
  ASSERT_TRUE(testsupport::WaitFor([&] { return rec.Last("OnQRCodeState").state.type == 1; }, 5s));
  sim().Configure("qr.expire_ms", "");
}

// A failing server is asked less and less often (never faster than a healthy one: a poll a
// second), whatever the failure; the first answer brings the poll back to once a second. The
// times are the controller's clock's: the test lets each pause pass when it has looked at it.
TEST_F(LoginController, QRPollBacksOffWhileTheServerFailsAndRecoversAtOnce) {
  using std::chrono::milliseconds;
  // Lets the running pause pass and waits for the poll after it to reach the simulator.
  auto nextPoll = [&](const char* what) -> ::testing::AssertionResult {
    const size_t polls = Polls();
    const testsupport::ManualClock::PendingPause pause = clock.WaitForPause();
    if (!pause) return ::testing::AssertionFailure() << what << ": " << pause.what;
    clock.Advance(pause.left);
    return sim().WaitForEvents("/api/qrloginmonitor", polls + 1, 10s, what);
  };
  // The pauses, capped: 1, 2, 4, 8, 15, 15 s (each up to a quarter longer).
  const int base[] = {1000, 2000, 4000, 8000, 15000, 15000, 15000};
  for (int n = 1; n <= 7; ++n) {
    const int pause = CLoginUIController::QRFailurePauseMs(n);
    EXPECT_GE(pause, base[n - 1]) << n;
    EXPECT_LE(pause, base[n - 1] * 5 / 4) << n;
  }
  EXPECT_LE(CLoginUIController::QRFailurePauseMs(1000000), 15000 * 5 / 4);
  controller->StartQRLogin();
  ASSERT_TRUE(rec.WaitFor("OnQRCodeState"));
  const testsupport::SimFault faults[] = {{.mode = "status", .status = 500}, {.mode = "drop"}, {.mode = "malformed"}};
  for (const testsupport::SimFault& fault : faults) {
    SCOPED_TRACE(fault.mode);
    ASSERT_TRUE(sim().SetFault("/api/qrloginmonitor", fault));
    // The first failed poll comes at the healthy pace, then each pause is about twice the last.
    ASSERT_TRUE(nextPoll("the first poll after the fault was set"));
    const common::Clock::TimePoint first = clock.Now();
    ASSERT_FALSE(sim().Events("/api/qrloginmonitor").back().fault.empty());
    const size_t atFirst = Polls();
    const testsupport::ManualClock::PendingPause afterFirst = clock.WaitForPause();
    ASSERT_TRUE(afterFirst) << "the poll stopped after one failure: " << afterFirst.what;
    ASSERT_TRUE(nextPoll("the second failed poll"));
    const testsupport::ManualClock::PendingPause afterSecond = clock.WaitForPause();
    ASSERT_TRUE(afterSecond) << "the poll stopped after two failures: " << afterSecond.what;
    EXPECT_GE(afterFirst.length, milliseconds(950)) << "a failed poll is followed by at least the healthy pause";
    EXPECT_GE(afterSecond.length, milliseconds(1900)) << "the pause grows while the server fails";
    // Over the three seconds after the first failure: at most three polls (a healthy server
    // gets three or four; one every 50 ms would be sixty). Every pause that ends by then passes.
    for (;;) {
      const testsupport::ManualClock::PendingPause pause = clock.WaitForPause();
      ASSERT_TRUE(pause) << "the poll stopped while the server failed: " << pause.what;
      const auto rest = std::chrono::duration_cast<milliseconds>(first + 3s - clock.Now());
      if (pause.left > rest) {
        clock.Advance(rest);
        break;
      }
      ASSERT_TRUE(nextPoll("a failed poll within the three seconds"));
    }
    EXPECT_LE(Polls() - atFirst + 1, 3u);
    // The server is back: the next poll is answered, and the one after it comes a second later.
    ASSERT_TRUE(sim().ClearFaults());
    const int states = rec.Count("OnQRCodeState");
    const testsupport::ManualClock::PendingPause failing = clock.WaitForPause();
    ASSERT_TRUE(failing) << failing.what;
    clock.Advance(failing.left);
    ASSERT_TRUE(rec.WaitFor("OnQRCodeState", states + 1, 12s)) << "the poll did not come back";
    const testsupport::ManualClock::PendingPause answered = clock.WaitForPause();
    ASSERT_TRUE(answered) << "no pause after the answer: " << answered.what;
    // One second, far from the 8 s the next failure would get.
    EXPECT_LE(answered.length, milliseconds(5000)) << "after an answer the pause is one second again";
    EXPECT_EQ(answered.length, milliseconds(CLoginUIController::kQRPollPauseMs));
    ASSERT_TRUE(nextPoll("the poll after the answer"));
  }
}

TEST_F(LoginController, StopRequestEndsThePollWithinOneStep) {
  controller->StartQRLogin();
  ASSERT_TRUE(rec.WaitFor("OnQRCodeState"));
  const testsupport::ManualClock::PendingPause pause = clock.WaitForPause();
  ASSERT_TRUE(pause) << "the poll did not pause after its answer: " << pause.what;
  clock.Advance(200ms);  // inside the one-second pause
  auto begin = Clock::now();
  controller->StopQRLogin();
  // Ends within a step: well before the rest of the pause (800 ms) and the worker's cut-off
  // wait (500 ms), with room for a loaded machine.
  EXPECT_LT(Clock::now() - begin, 400ms);
  EXPECT_TRUE(controller->Idle());
  size_t polls = Polls();
  clock.Advance(2s);
  EXPECT_EQ(Polls(), polls);
}

TEST_F(LoginController, QRContentFailuresGiveTheirTexts) {
  sim().SetFault("/api/qrlogincontent", {.mode = "drop", .count = 1});
  controller->StartQRLogin();
  ASSERT_TRUE(rec.WaitFor("OnQRCodeError"));
  EXPECT_EQ(rec.Last("OnQRCodeError").status.message, L"无法获取到二维码\r\n请检查你的网络连接");
  EXPECT_FALSE(rec.Last("OnQRCodeError").status.ok);
  sim().SetFault("/api/qrlogincontent", {.mode = "malformed", .count = 1});
  controller->StartQRLogin();
  ASSERT_TRUE(rec.WaitFor("OnQRCodeError", 2));
  EXPECT_EQ(rec.Count("OnQRCodeImage"), 0);
}

}  // namespace
