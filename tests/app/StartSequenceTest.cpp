// The real start sequence in this process: the program's own window classes and services, an
// installation folder made by the test, and the candidate's clicks driven by control name.
#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <sys/wait.h>

#include "app/ProgramWiring.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "coordinator/CTavroWebExamSystemDlg.h"
#include "support/kit/ModalWindowWatch.h"
#include "support/kit/SkinTestDriver.h"
#include "platform/os/Os.h"
#include "common/Strings.h"
#include "support/FakeDesktop.h"
#include "support/kit/ModalGuard.h"
#include "support/TestSupport.h"
#include "ui/CHintUI.h"

namespace fs = std::filesystem;
using namespace ui;
using testsupport::TempDir;

namespace {

void RunTool(const std::vector<std::string>& args) {
  std::string err;
  int pid = os::Spawn(args[0], args, &err);
  ASSERT_GT(pid, 0) << err;
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[0];
}

// What the start-up file check asks for, and a database for the unit.
struct InstallFolder {
  TempDir dir;
  explicit InstallFolder(bool withDatabase) {
    std::string bin = testsupport::BinDir();
    fs::copy_file(bin + "libHwStamp.so", dir.File("libHwStamp.so"));
    fs::copy_file(bin + "dummy_cmd", dir.File("dummy_cmd"));
    fs::create_directories(dir.File("models"));
    if (withDatabase)
      RunTool({bin + "make-unit-db", "--db", dir.File("UserExamInfo.db"), "--unit-id", "1001", "--unit-name",
               "示范学校", "--token", "tok", "--third", "1"});
    else testsupport::WriteFile(dir.File("placeholder"), "");
    // The environment check stays off here (it has its own test): this machine may be a VM.
    testsupport::WriteFile(dir.File("settings.ini"), "[start]\nenvironment_check=0\n");
    common::Settings::Instance().LoadFrom(common::Utf8ToWide(dir.File("settings.ini")));
    common::SetExeDirForTesting(dir.wpath());
  }
  ~InstallFolder() {
    common::SetExeDirForTesting(L"");
    common::Settings::Instance().LoadFrom(L"");
  }
};

// Clicks through whatever the candidate is shown: a prompt gets the button answer() names for its
// text (null: the prompt is left alone), the input-method check is skipped, and stepHook sees
// every tick. The driver never ends the run: the program must, through its own exit procedure.
using Answer = std::function<const wchar_t*(const std::wstring& text)>;
std::unique_ptr<QTimer> DriveCandidate(
    CTavroWebExamSystemDlg& dlg, Answer answer, std::function<void()> stepHook = [] {}) {
  auto owned = std::make_unique<QTimer>();
  QObject::connect(owned.get(), &QTimer::timeout, [&dlg, answer, stepHook] {
    if (CHintUI* hint = CHintUI::Current()) {
      auto* label = hint->FindControl(L"HintContentInfo");
      if (const wchar_t* button = answer(label ? label->GetText() : L"")) kit::SimulateClick(*hint, button);
      return;
    }
    if (auto* input = dynamic_cast<kit::SkinWindow*>(dlg.WindowOf(IDW_INPUT_CHECK))) {
      // No input method of the exam's can be made default here: the candidate goes on anyway.
      auto* jump = input->FindControl(L"check_jump_btn");
      if (jump && jump->IsVisible()) kit::SimulateClick(jump);
    }
    stepHook();
  });
  owned->start(20);
  return owned;
}

const std::wstring kRetryPrompt = L"打开应用失败，是否重试？";

}  // namespace

TEST(StartSequence, ChecksThenLocalStoreThenStartWindow) {
  InstallFolder install(true);
  testsupport::FakeDesktop desktop;
  ProgramWiring wiring(desktop);
  WindowFactory factory;
  wiring.RegisterWindows(factory);
  CTavroWebExamSystemDlg dlg(factory, wiring.Services(), wiring.ControllerSet());
  std::vector<std::wstring> otherPrompts;
  bool startWindowUnderRetry = false;
  // This build cannot fetch the unit's address: the start window offers a retry, and the
  // candidate leaves there ("否"), which ends the run.
  auto driver = DriveCandidate(dlg, [&](const std::wstring& text) -> const wchar_t* {
    if (text == kRetryPrompt) {
      startWindowUnderRetry = dlg.HandleOf(IDW_START) != 0;
      return L"HintCancleBtn";
    }
    otherPrompts.push_back(text);
    return L"HintOnlyOkBtn";
  });
  testsupport::ModalGuard guard(std::chrono::seconds(30));
  dlg.DoModal();
  EXPECT_FALSE(guard.Fired());
  EXPECT_TRUE(startWindowUnderRetry);
  EXPECT_TRUE(otherPrompts.empty());
  EXPECT_EQ(dlg.unit().unitId, L"1001");
  EXPECT_EQ(dlg.unit().unitName, L"示范学校");
  EXPECT_TRUE(dlg.unit().thirdLogin);
  EXPECT_EQ(desktop.taskbarCalls, (std::vector<std::string>{"hide", "show"}));
}

TEST(StartSequence, MissingFilesEndTheRunAtTheFileCheck) {
  InstallFolder install(false);  // no database: the file check lists it
  testsupport::FakeDesktop desktop;
  ProgramWiring wiring(desktop);
  WindowFactory factory;
  wiring.RegisterWindows(factory);
  CTavroWebExamSystemDlg dlg(factory, wiring.Services(), wiring.ControllerSet());
  std::vector<std::wstring> listed;
  std::vector<std::wstring> prompts;
  // The candidate reads the fault list and presses "确定": the program leaves by itself.
  auto driver = DriveCandidate(
      dlg,
      [&](const std::wstring& text) -> const wchar_t* {
        prompts.push_back(text);
        return L"HintOnlyOkBtn";
      },
      [&] {
        auto* fc = dynamic_cast<kit::SkinWindow*>(dlg.WindowOf(IDW_FILE_CHECK));
        if (!fc || !listed.empty()) return;
        auto* name = fc->FindControl(L"file_name_label");
        if (!name) return;
        listed.push_back(name->GetText());
        kit::SimulateClick(*fc, L"check_ok_btn");
      });
  testsupport::ModalGuard guard(std::chrono::seconds(30));
  dlg.DoModal();
  EXPECT_FALSE(guard.Fired());
  ASSERT_EQ(listed.size(), 1u);  // the fault list was shown
  EXPECT_NE(listed[0].find(L"UserExamInfo.db"), std::wstring::npos) << common::WideToUtf8(listed[0]);
  EXPECT_TRUE(prompts.empty());
  EXPECT_EQ(dlg.HandleOf(IDW_START), 0u);
  EXPECT_TRUE(dlg.unit().unitId.empty());
  EXPECT_EQ(desktop.taskbarCalls, std::vector<std::string>{"show"});  // the exit procedure's unlock only
}

TEST(StartSequence, StartWindowWithoutAnAddressOffersRetryOrExit) {
  InstallFolder install(true);
  testsupport::FakeDesktop desktop;
  ProgramWiring wiring(desktop);
  WindowFactory factory;
  wiring.RegisterWindows(factory);
  CTavroWebExamSystemDlg dlg(factory, wiring.Services(), wiring.ControllerSet());
  std::vector<std::wstring> prompts;
  int retryPrompts = 0;
  // The candidate answers the retry prompt "是" once, then "否", which leaves the program.
  auto answer = std::make_unique<testsupport::ModalWindowWatch>([&](kit::SkinWindow& w) {
    auto* hint = dynamic_cast<CHintUI*>(&w);
    if (!hint) return;
    auto* label = hint->FindControl(L"HintContentInfo");
    prompts.push_back(label ? label->GetText() : L"");
    kit::Handle h = hint->handle();
    bool retry = retryPrompts++ == 0;
    QTimer::singleShot(0, [h, retry] {
      if (auto* open = dynamic_cast<kit::SkinWindow*>(kit::FromHandle(h)))
        kit::SimulateClick(*open, retry ? L"HintOkBtn" : L"HintCancleBtn");
    });
  });
  auto driver = DriveCandidate(dlg, [](const std::wstring&) -> const wchar_t* { return nullptr; });
  testsupport::ModalGuard guard(std::chrono::seconds(30));
  dlg.DoModal();
  answer.reset();
  EXPECT_FALSE(guard.Fired());
  EXPECT_EQ(retryPrompts, 2);
  ASSERT_GE(prompts.size(), 2u);
  EXPECT_EQ(prompts[0], kRetryPrompt);
}

namespace {

// The application's hook switch over the test's desktop.
struct HookSwitch final : CTavroWebExamSystemDlgDelegate {
  explicit HookSwitch(desktop::Desktop& d) : desktop(d) {}
  bool EnableKeyboardHook(bool enable) override { return desktop.EnableKeyboardHook(enable); }
  desktop::Desktop& desktop;
};

}  // namespace

TEST(StartSequence, EnvironmentCheckComesFirstAndItsCloseButtonLeaves) {
  InstallFolder install(true);
  // Probes that find nothing to talk to; a second monitor.
  testsupport::WriteFile(install.dir.File("settings.ini"),
                         "[start]\nenvironment_check=1\n[checks]\nnet_url_1=http://127.0.0.1:9/\n"
                         "net_url_2=http://127.0.0.1:9/\nntp_servers=127.0.0.1:9\n");
  common::Settings::Instance().LoadFrom(common::Utf8ToWide(install.dir.File("settings.ini")));
  testsupport::FakeDesktop desktop;
  desktop.monitors.push_back({"second", {1280, 0, 1280, 800}, {1280, 0, 1280, 800}, false});
  HookSwitch hooks(desktop);
  ProgramWiring wiring(desktop);
  WindowFactory factory;
  wiring.RegisterWindows(factory);
  CTavroWebExamSystemDlg dlg(factory, wiring.Services(), wiring.ControllerSet());
  dlg.SetAppDelegate(&hooks);
  std::vector<std::wstring> hints;
  bool inputCheckSeen = false;
  // The candidate waits for the run to end with "重新启动" offered, reads the hints, and closes.
  auto driver = DriveCandidate(
      dlg, [](const std::wstring&) -> const wchar_t* { return L"HintOnlyOkBtn"; },
      [&] {
        inputCheckSeen = inputCheckSeen || dlg.HandleOf(IDW_INPUT_CHECK) != 0;
        auto* check = dynamic_cast<kit::SkinWindow*>(dlg.WindowOf(IDW_EXAM_CHECK));
        if (!check || !hints.empty()) return;
        kit::Control* again = check->FindControl(L"againCheckBtn");
        if (!again || !again->IsVisible()) return;
        auto* list = check->Find<kit::List>(L"check_list");
        for (int i = 0; list && i < list->GetCount(); ++i)
          hints.push_back(list->GetItemAt(i)->FindControl(L"hint_label")->GetText());
        kit::SimulateClick(*check, L"checkCloseBtn");
      });
  testsupport::ModalGuard guard(std::chrono::seconds(60));
  dlg.DoModal();
  EXPECT_FALSE(guard.Fired());
  ASSERT_EQ(hints.size(), 10u);
  EXPECT_EQ(hints[3].rfind(L"缺失TavroWebExamSystem、", 0), 0u) << common::WideToUtf8(hints[3]);  // a bare installation
  EXPECT_EQ(hints[5], L"检测到一个键盘,已屏蔽快捷键");  // the program's hook switch, then the hook's own answer
  EXPECT_GE(desktop.hookInstalls, 1);
  EXPECT_EQ(hints[8], L"检测到多个显示器连接,请检查显示连接后重试");
  EXPECT_EQ(hints[9], L"检测到正在远程控制,请退出后重试");
  EXPECT_FALSE(inputCheckSeen);  // closing the check leaves before the input-method check
  EXPECT_EQ(desktop.taskbarCalls, std::vector<std::string>{"show"});  // the exit procedure's unlock only
}
