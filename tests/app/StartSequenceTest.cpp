// The real start sequence in this process: the program's own window classes and services, an
// installation folder made by the test, and the candidate's clicks driven by control name.
#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <sys/wait.h>

#include "app/ProgramWiring.h"
#include "common/Paths.h"
#include "coordinator/CTavroWebExamSystemDlg.h"
#include "support/kit/SkinTestDriver.h"
#include "platform/os/Os.h"
#include "support/FakeDesktop.h"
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
    else
      testsupport::WriteFile(dir.File("placeholder"), "");
    common::SetExeDirForTesting(dir.wpath());
  }
  ~InstallFolder() { common::SetExeDirForTesting(L""); }
};

// Clicks through whatever the candidate is shown until stop() says the run reached its goal.
std::unique_ptr<QTimer> DriveCandidate(CTavroWebExamSystemDlg& dlg, std::function<bool()> stop,
                                       std::vector<std::wstring>* prompts, bool answerPrompts = true) {
  auto owned = std::make_unique<QTimer>();
  QTimer* timer = owned.get();
  QObject::connect(timer, &QTimer::timeout, [&dlg, timer, stop, prompts, answerPrompts] {
    if (CHintUI* hint = answerPrompts ? CHintUI::Current() : nullptr) {
      if (auto* label = hint->FindControl(L"HintContentInfo")) prompts->push_back(label->GetText());
      kit::SimulateClick(*hint, L"HintOnlyOkBtn");
      return;
    }
    if (auto* input = dynamic_cast<kit::SkinWindow*>(dlg.WindowOf(IDW_INPUT_CHECK))) {
      // No input method of the exam's can be made default here: the candidate goes on anyway.
      auto* jump = input->FindControl(L"check_jump_btn");
      if (jump && jump->IsVisible()) kit::SimulateClick(jump);
    }
    if (stop()) {
      timer->stop();
      kit::PostMessage(dlg.handle(), WM_EXIT_REQUEST);
    }
  });
  timer->start(20);
  return owned;
}

}  // namespace

TEST(StartSequence, ChecksThenLocalStoreThenStartWindow) {
  InstallFolder install(true);
  testsupport::FakeDesktop desktop;
  ProgramWiring wiring(desktop);
  WindowFactory factory;
  wiring.RegisterWindows(factory);
  CoordinatorServices services = wiring.MakeServices();
  std::vector<std::string> taskbar;
  services.showHideTaskBar = [&](bool hide) { taskbar.push_back(hide ? "hide" : "show"); };
  CTavroWebExamSystemDlg dlg(factory, services);
  std::vector<std::wstring> prompts;
  bool sawStart = false;
  auto driver = DriveCandidate(dlg, [&] { return sawStart = dlg.HandleOf(IDW_START) != 0; }, &prompts);
  QTimer::singleShot(30000, [&] { kit::PostMessage(dlg.handle(), WM_EXIT_REQUEST); });
  dlg.DoModal();
  EXPECT_TRUE(sawStart);
  EXPECT_TRUE(prompts.empty());
  EXPECT_EQ(dlg.unit().unitId, L"1001");
  EXPECT_EQ(dlg.unit().unitName, L"示范学校");
  EXPECT_TRUE(dlg.unit().thirdLogin);
  EXPECT_EQ(taskbar, (std::vector<std::string>{"hide", "show"}));
}

TEST(StartSequence, MissingFilesEndTheRunAtTheFileCheck) {
  InstallFolder install(false);  // no database: the file check lists it
  testsupport::FakeDesktop desktop;
  ProgramWiring wiring(desktop);
  WindowFactory factory;
  wiring.RegisterWindows(factory);
  CoordinatorServices services = wiring.MakeServices();
  services.showHideTaskBar = [](bool) {};
  CTavroWebExamSystemDlg dlg(factory, services);
  std::vector<std::wstring> prompts;
  bool sawFileCheckFaults = false;
  auto driver = DriveCandidate(dlg, [&] {
    auto* fc = dynamic_cast<kit::SkinWindow*>(dlg.WindowOf(IDW_FILE_CHECK));
    if (!fc) return false;
    for (auto* c = fc->FindControl(L"file_name_label"); c; c = nullptr) sawFileCheckFaults = true;
    return sawFileCheckFaults;
  }, &prompts);
  QTimer::singleShot(30000, [&] { kit::PostMessage(dlg.handle(), WM_EXIT_REQUEST); });
  dlg.DoModal();
  EXPECT_EQ(dlg.HandleOf(IDW_START), 0u);
  EXPECT_TRUE(dlg.unit().unitId.empty());
}

TEST(StartSequence, StartWindowWithoutAnAddressOffersRetryOrExit) {
  InstallFolder install(true);
  testsupport::FakeDesktop desktop;
  ProgramWiring wiring(desktop);
  WindowFactory factory;
  wiring.RegisterWindows(factory);
  CoordinatorServices services = wiring.MakeServices();
  services.showHideTaskBar = [](bool) {};
  CTavroWebExamSystemDlg dlg(factory, services);
  std::vector<std::wstring> prompts;
  int retryPrompts = 0;
  // The candidate answers the retry prompt "是" once, then "否", which leaves the program.
  kit::SkinWindow::SetCreatedHookForTesting([&](kit::SkinWindow* w) {
    auto* hint = dynamic_cast<CHintUI*>(w);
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
  auto driver = DriveCandidate(dlg, [] { return false; }, &prompts, false);
  QTimer::singleShot(30000, [&] { kit::PostMessage(dlg.handle(), WM_EXIT_REQUEST); });
  dlg.DoModal();
  kit::SkinWindow::SetCreatedHookForTesting(nullptr);
  EXPECT_EQ(retryPrompts, 2);
  ASSERT_GE(prompts.size(), 2u);
  EXPECT_EQ(prompts[0], L"打开应用失败，是否重试？");
}
