// The start with a newer version announced: the program's own wiring, windows and update
// checker against the simulated version service, the candidate's clicks driven by control name.
#include <gtest/gtest.h>

#include <QTextEdit>
#include <QTimer>
#include <QtTest/QTest>
#include <filesystem>
#include <sys/stat.h>

#include "app/ProgramWiring.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "coordinator/CTavroWebExamSystemDlg.h"
#include "platform/kit/Edit.h"
#include "platform/kit/MessageBox.h"
#include "platform/os/Os.h"
#include "support/FakeDesktop.h"
#include "support/SimFixture.h"
#include "support/TestSupport.h"
#include "support/kit/ModalGuard.h"
#include "support/kit/MessageBoxWatch.h"
#include "support/kit/SkinTestDriver.h"
#include "ui/WindowIds.h"

using namespace ui;

namespace {

// An installation whose settings point at a simulator announcing version 4.1.
struct UpdateInstall {
  testsupport::TempDir dir;
  testsupport::SimFixture sim{{.tls = true, .installDir = dir.path(), .args = {"--config", "version.answer=newer"}}};
  UpdateInstall() {
    common::SetExeDirForTesting(dir.wpath());
    common::Settings::Instance().LoadFrom(dir.wpath() + L"settings.ini");
  }
  ~UpdateInstall() {
    common::Settings::Instance().LoadFrom(L"");
    common::SetExeDirForTesting(L"");
  }
  // The updater stand-in: records the argument vector it was given, one argument a line.
  void AddUpdater() {
    const std::string path = dir.File("TavroWebExamSystemUpdate");
    testsupport::WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
    ::chmod(path.c_str(), 0700);
  }
  std::string UpdaterArgs() const { return testsupport::ReadFile(dir.File("TavroWebExamSystemUpdate.args")); }
};

struct Seen {
  std::wstring hint, title, notes;
  bool notesTookPress = false;
  bool inputCheckBeforeUpdate = false;
  bool inputCheckAfterChoice = false;
  bool inputCheckShown = false;
};

// Runs the start (in the installation made before) until the program ends it; choice is the
// button pressed in the update window.
Seen RunStart(const wchar_t* choice, bool offered = true) {
  testsupport::FakeDesktop desktop;
  ProgramWiring wiring(desktop);
  WindowFactory factory;
  wiring.RegisterWindows(factory);
  CTavroWebExamSystemDlg dlg(factory, wiring.Services(), wiring.ControllerSet());
  Seen seen;
  bool chosen = false;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (auto* w = dynamic_cast<kit::SkinWindow*>(dlg.WindowOf(IDW_UPDATE)); w && !chosen) {
      seen.inputCheckBeforeUpdate = dlg.HandleOf(IDW_INPUT_CHECK) != 0;
      seen.hint = w->FindControl(L"hint_label")->GetText();
      seen.title = w->FindControl(L"title_label")->GetText();
      auto* notes = dynamic_cast<kit::Edit*>(w->FindControl(L"content_redit"));
      seen.notes = notes->GetText();
      // A double click into the notes selects nothing and takes no focus.
      auto* box = qobject_cast<QTextEdit*>(notes->editor());
      QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, QPoint(12, 12));
      seen.notesTookPress = box->hasFocus() || box->textCursor().hasSelection();
      chosen = true;
      kit::SimulateClick(*w, choice);
      return;
    }
    if (auto* input = dynamic_cast<kit::SkinWindow*>(dlg.WindowOf(IDW_INPUT_CHECK))) {
      seen.inputCheckAfterChoice = chosen;
      seen.inputCheckShown = true;
      // The candidate leaves at the input check ("返回桌面"), which ends the run.
      auto* exitButton = input->FindControl(L"check_exit_btn");
      if (exitButton && exitButton->IsVisibleInTree()) kit::SimulateClick(exitButton);
    }
    if (auto* files = dynamic_cast<kit::SkinWindow*>(dlg.WindowOf(IDW_FILE_CHECK))) {
      kit::SimulateClick(*files, L"check_ok_btn");
    }
  });
  driver.start(20);
  testsupport::ModalGuard guard(std::chrono::seconds(40));
  dlg.DoModal();
  EXPECT_FALSE(guard.Fired());
  EXPECT_EQ(chosen, offered) << (offered ? "no update window" : "an update window");
  return seen;
}

void ExpectOffer(const Seen& seen) {
  EXPECT_FALSE(seen.inputCheckBeforeUpdate);
  EXPECT_NE(seen.hint.find(L"V4.0.0.24651"), std::wstring::npos) << common::WideToUtf8(seen.hint);
  EXPECT_NE(seen.hint.find(L"检查到有新版本,请选择是否更新"), std::wstring::npos) << common::WideToUtf8(seen.hint);
  EXPECT_NE(seen.title.find(L"版本<c #0080FF>V4.1</c>优化更新内容:"), std::wstring::npos)
      << common::WideToUtf8(seen.title);
  EXPECT_EQ(seen.notes, L"1.修复已知问题");
  EXPECT_FALSE(seen.notesTookPress);
}

TEST(UpdateStart, CancelGoesOnWithTheInputMethodCheck) {
  UpdateInstall install;
  ASSERT_TRUE(install.sim.Running()) << install.sim.Error();
  install.AddUpdater();
  Seen seen = RunStart(L"cancale_btn");
  ExpectOffer(seen);
  EXPECT_TRUE(seen.inputCheckAfterChoice);
  EXPECT_FALSE(common::FileExists(install.dir.wpath() + L"TavroWebExamSystemUpdate.args"));
}

TEST(UpdateStart, UpdateStartsTheUpdaterWithOneArgumentAndEnds) {
  UpdateInstall install;
  ASSERT_TRUE(install.sim.Running()) << install.sim.Error();
  install.AddUpdater();
  testsupport::MessageBoxWatch boxes;
  Seen seen = RunStart(L"update_btn");
  ExpectOffer(seen);
  EXPECT_FALSE(seen.inputCheckAfterChoice);
  EXPECT_TRUE(boxes.Boxes().empty());
  ASSERT_TRUE(testsupport::WaitFor([&] { return !install.UpdaterArgs().empty(); }));
  EXPECT_EQ(install.UpdaterArgs(), "TavroWebExamSystem|4.1|" + install.sim.HttpsBase() +
                                       "/download/TavroWebExamSystemSetup.exe|" + os::ModulePath() + "\n");
}

// The probe's answer: fields that would give the updater a file and a program of the server's
// choosing. No update window, no updater; the start goes on with the input-method check.
TEST(UpdateStart, AnAnswerThatWouldSteerTheUpdaterIsNoUpdate) {
  UpdateInstall install;
  ASSERT_TRUE(install.sim.Running()) << install.sim.Error();
  install.AddUpdater();
  ASSERT_TRUE(install.sim.Configure("version.name", "N|9.9|file:///etc/passwd|/tmp/evil-exe"));
  ASSERT_TRUE(install.sim.Configure("version.downloadurl", "gopher://127.0.0.1:39121/x"));
  Seen seen = RunStart(L"update_btn", false);
  EXPECT_TRUE(seen.inputCheckShown);
  EXPECT_FALSE(common::FileExists(install.dir.wpath() + L"TavroWebExamSystemUpdate.args"));
  const std::string log = testsupport::ReadAllFiles(install.dir.File("log/"));
  EXPECT_NE(log.find("err:[update refused: name holds the separator or a control character]"), std::string::npos)
      << log;
}

TEST(UpdateStart, MissingUpdaterIsReportedAndTheProgramStillEnds) {
  UpdateInstall install;
  ASSERT_TRUE(install.sim.Running()) << install.sim.Error();
  testsupport::MessageBoxWatch watch;
  Seen seen = RunStart(L"update_btn");
  EXPECT_FALSE(seen.inputCheckAfterChoice);
  std::vector<std::wstring> boxes;
  for (const auto& box : watch.Boxes()) boxes.push_back(box.text + L"/" + box.caption);
  EXPECT_EQ(boxes, std::vector<std::wstring>{L"启动更新程序失败/提示"});
}

}  // namespace
