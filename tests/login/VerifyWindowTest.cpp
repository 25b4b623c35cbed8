// The verification code window with its controller against the simulated platform. A small
// stand-in plays the coordinator's part for one key: it forwards the window's requests to the
// controller and posts the controller's results to the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <mutex>

#include "LoginTestEnv.h"
#include "common/Strings.h"
#include "login/CFirewallVerifyController.h"
#include "login/CFirewallVerifyUI.h"
#include "support/kit/ModalWindowWatch.h"
#include "support/kit/SkinTestDriver.h"
#include "ui/CHintUI.h"
#include "ui/WindowIds.h"

namespace {

using namespace kit;
using namespace login;
using namespace std::chrono_literals;

// One object fills three roles: owner window of the verification window, delegate for its requests
// and delegate for the controller's answers. Requests go to the controller as direct calls, while
// answers go back with PostMessage. As the owner it also records the messages that report the
// outcome and the destruction.
class StandIn : public Window, public CFirewallVerifyUIDelegate, public CFirewallVerifyControllerDelegate {
 public:
  StandIn() : controller(net::CServicesApi::Instance(), this) {}
  // Each message is recorded first and then still handled by the base class. A WM_CAPTCHA_RESULT
  // with wParam 1 and lParam 1 becomes the outcome {1, true}.
  std::intptr_t HandleMessage(Message& msg) override {
    if (msg.id == ui::WM_WINDOW_DESTROYED) destroyedKeys.push_back(msg.lParam);
    if (msg.id == ui::WM_CAPTCHA_RESULT) outcomes.push_back({static_cast<int>(msg.wParam), msg.lParam != 0});
    return Window::HandleMessage(msg);
  }
  void OnFetchVerifyImage(int key, const std::string& url) override {
    // The first fetch starts inside Create, before it returns the handle: as the program's
    // verification window does, the stand-in learns the handle first (else a quick picture is
    // posted to handle 0 and lost).
    if (view) window = view->handle();
    controller.FetchVerifyImage(key, 10001, url);
  }
  void OnSubmitVerifyCode(int key, const std::string& url, const std::string& param,
                          const std::wstring& code) override {
    ++submits;
    controller.SubmitVerifyCode(key, 10001, url, param, code);
  }
  // The outcome is posted to this window itself, so it shows up in outcomes only once the message
  // is dispatched. The tests wait for destroyedKeys and then read outcomes, which needs this
  // message handled before WM_WINDOW_DESTROYED.
  void OnVerifyClosed(int key, bool passed) override {
    PostMessage(handle(), ui::WM_CAPTCHA_RESULT, static_cast<std::uintptr_t>(key), passed ? 1 : 0);
  }
  // The path is not examined, so images counts every callback. The count rises before the post: a
  // picture visible in the window has already been counted.
  void OnVerifyImage(int, std::wstring path) override {
    images++;
    PostMessage(window, WM_VERIFY_IMAGE, 0, 0, MakePayload(path));
  }
  void OnVerifyResult(int, bool passed, std::wstring message) override {
    PostMessage(window, WM_VERIFY_RESULT, 0, 0, MakePayload(VerifyResultRecord{passed, message}));
  }

  CFirewallVerifyController controller;
  // Not owned. The fixture sets it before Create, because the first fetch needs it to learn the
  // handle.
  const Window* view = nullptr;
  // Target of both result posts; it is stored during the first fetch and again when Create
  // returns.
  std::atomic<Handle> window{0};
  std::atomic<int> images{0};
  int submits = 0;  // codes the window handed over (GUI thread)
  std::vector<std::intptr_t> destroyedKeys;
  std::vector<std::pair<int, bool>> outcomes;
};

// Answers every prompt with its only button and records its text.
class PromptAnswerer {
 public:
  // Windows of any other class are left alone. The text is read before the click that answers the
  // prompt.
  PromptAnswerer()
      : watch_([this](SkinWindow& w) {
          if (w.GetWindowClassName() != L"HintUI") return;
          texts.push_back(w.FindControl(L"HintContentInfo")->GetText());
          SimulateClick(w, L"HintOnlyOkBtn");
        }) {}
  std::vector<std::wstring> texts;

 private:
  // Declared after texts so that it is destroyed first: its callback appends to texts through
  // this.
  testsupport::ModalWindowWatch watch_;
};

class VerifyWindow : public ::testing::Test {
 protected:
  // Each test starts with the window open and its first picture shown. The delegate and view must
  // be set before Create, which already starts a fetch.
  void SetUp() override {
    ASSERT_TRUE(env().error.empty()) << env().error;
    sim().ClearEvents();
    sim().ClearFaults();
    // WrongCodeKeepsTheWindowWithTheServersText sets this to "1", and a failed ASSERT there
    // returns before it is set back.
    sim().Configure("verify.answer_error", "");
    coordinator.Create();
    VerifyWindowRequest request{1, sim().HttpBase() + "/verify/submit", "ucode", sim().HttpBase() + "/verify/pic.png"};
    w = std::make_unique<CFirewallVerifyUI>(request);
    w->SetDelegate(&coordinator);
    coordinator.view = w.get();
    coordinator.window = w->Create(coordinator.handle());
    ASSERT_NE(coordinator.window.load(), 0u);
    // Neither an empty image nor re_button.png counts as the picture. Waiting here also means the
    // opening fetch is already in coordinator.images when a test notes that count.
    ASSERT_TRUE(testsupport::WaitFor([&] {
      return !C(L"identify_code_btn")->GetBkImage().empty() &&
             C(L"identify_code_btn")->GetBkImage() != L"re_button.png";
    }));
  }
  // GoogleTest calls this even when SetUp stopped at an ASSERT, so w may still be null. The window
  // goes before its owner.
  void TearDown() override {
    if (w) w->Destroy();
    coordinator.Destroy();
  }
  static logintest::LoginEnv& env() { return logintest::Env(false); }
  static testsupport::SimFixture& sim() { return *env().sim; }
  Control* C(const wchar_t* name) { return w->FindControl(name); }
  void Submit(const std::string& code) {
    C(L"identify_code_redit")->SetText(common::Utf8ToWide(code));
    SimulateClick(*w, L"identify_code_submit_btn");
  }

  // The environment first: the endpoints read the installation's settings once, when first used.
  logintest::LoginEnv& installed = env();
  StandIn coordinator;
  // Declared after coordinator, whose address it holds as delegate, so it is destroyed first.
  std::unique_ptr<CFirewallVerifyUI> w;
};

TEST_F(VerifyWindow, OpensFullScreenTopMostWithThePicture) {
  EXPECT_TRUE(w->IsTopMost());
  EXPECT_EQ(w->GetWindowRect(), PrimaryScreenRect());
  EXPECT_EQ(w->GetWindowClassName(), L"IdentifyUI");
  EXPECT_EQ(C(L"identify_code_btn")->GetBkImage(), CFirewallVerifyController::PicturePath());
  EXPECT_TRUE(C(L"identify_code_submit_btn")->HasHandCursor());
  EXPECT_EQ(C(L"identify_code_info")->GetText(), L"你的操作出现异常,请输入验证码");
}

TEST_F(VerifyWindow, EmptyCodeAsksForItAndSendsNothing) {
  // Must exist before the click. The prompt is expected to be opened and answered within Submit,
  // so its text is checked without waiting.
  PromptAnswerer prompts;
  Submit("");
  EXPECT_EQ(prompts.texts, std::vector<std::wstring>{L"请输入验证码"});
  // The window hands a code to its delegate on the click itself: none handed, none sent.
  EXPECT_EQ(coordinator.submits, 0);
  EXPECT_TRUE(sim().Events("/verify/submit").empty());
  EXPECT_TRUE(w->IsAlive());
}

TEST_F(VerifyWindow, WrongCodeKeepsTheWindowWithTheServersText) {
  PromptAnswerer prompts;
  // The submitted code is the right one, so this refusal comes from the configured error and not
  // from the code.
  sim().Configure("verify.answer_error", "1");
  Submit(sim().LastVerifyCode());
  ASSERT_TRUE(testsupport::WaitFor([&] { return !prompts.texts.empty(); }));
  EXPECT_EQ(prompts.texts[0], L"验证服务繁忙");
  sim().Configure("verify.answer_error", "");
  // Picks a code that surely differs from the current one: "1111" if that happens to be "0000",
  // otherwise "0000".
  std::string wrong = sim().LastVerifyCode() == "0000" ? "1111" : "0000";
  Submit(wrong);
  ASSERT_TRUE(testsupport::WaitFor([&] { return prompts.texts.size() == 2; }));
  EXPECT_EQ(prompts.texts[1], L"验证错误");
  EXPECT_TRUE(w->IsAlive());
  // An outcome is posted only from OnVerifyClosed, so two refusals must leave this empty.
  EXPECT_TRUE(coordinator.outcomes.empty());
  auto sent = sim().Events("/verify/submit");
  ASSERT_EQ(sent.size(), 2u);
  // The parameter name is the "ucode" given in the request that SetUp builds.
  EXPECT_EQ(sent[1].params["ucode"], wrong);
}

TEST_F(VerifyWindow, RightCodeClosesTheWindowAndReportsPassed) {
  Submit(sim().LastVerifyCode());
  ASSERT_TRUE(testsupport::WaitFor([&] { return !w->IsAlive(); }));
  // The window can be gone before the coordinator has dispatched the message about it, hence a
  // second wait.
  ASSERT_TRUE(testsupport::WaitFor([&] { return !coordinator.destroyedKeys.empty(); }));
  EXPECT_EQ(coordinator.outcomes, (std::vector<std::pair<int, bool>>{{1, true}}));
  EXPECT_EQ(coordinator.destroyedKeys, std::vector<std::intptr_t>{1});
}

TEST_F(VerifyWindow, CloseButtonReportsNotPassed) {
  SimulateClick(*w, L"identify_code_close_btn");
  ASSERT_TRUE(testsupport::WaitFor([&] { return !coordinator.destroyedKeys.empty(); }));
  EXPECT_EQ(coordinator.outcomes, (std::vector<std::pair<int, bool>>{{1, false}}));
}

TEST_F(VerifyWindow, TwoQuickPictureClicksFetchInSequence) {
  sim().SetFault("/verify/pic.png", {.mode = "delay", .delayMs = 300});
  // Normally 1 here, from the opening fetch, so the wait below ends at 3.
  int before = coordinator.images;
  auto begin = std::chrono::steady_clock::now();
  SimulateClick(*w, L"identify_code_btn");
  SimulateClick(*w, L"identify_code_btn");  // waits for the first fetch to end
  // The second click returns only after the first 300 ms fetch; the bound leaves 50 ms of slack.
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 250ms);
  ASSERT_TRUE(testsupport::WaitFor([&] { return coordinator.images == before + 2; }));
  // Two fetches in sequence take about 600 ms, overlapping ones about 300 ms, so 550 ms tells them
  // apart.
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 550ms) << "the two fetches did not overlap";
  EXPECT_EQ(sim().Events("/verify/pic.png").size(), 3u);  // the first at opening
}

}  // namespace
