#include "coordinator/StartFlow.h"

#include "common/StartTrace.h"
#include "ui/CHintUI.h"

using namespace ui;

void StartFlow::Begin() {
  std::wstring version, message;
  const bool update = uses_.updater.CheckForUpdate(&version, &message);
  common::StartStep("update check");
  if (update) {
    context_.OpenWindow(IDW_UPDATE, 0, kit::MakePayload(UpdateWindowRecord{version, message}));
    return;
  }
  OpenInputCheck();
}

void StartFlow::OpenInputCheck() {
  // Before anything of the desktop is changed (input methods, taskbar, the lock): in a session
  // that cannot be locked the exam does not start at all, and the candidate is told how to go on.
  if (!uses_.desktop.SessionCanBeLocked()) {
    uses_.prompts.ShowPrompt(kUnlockableSessionText, ui::kHintTypeExitNow);
    context_.SetExitStatus(1);
    context_.RunExitProcedure();
    return;
  }
  uses_.unitStore.PrepareUnitData();
  // The environment check, when on, comes first and opens the input-method check itself.
  if (uses_.checks.EnvironmentCheckEnabled()) {
    context_.OpenWindow(IDW_EXAM_CHECK);
    return;
  }
  uses_.inputMethods.InitInputMethods();
  context_.OpenWindow(IDW_INPUT_CHECK);
}

bool StartFlow::HandleMessage(kit::Message& msg) {
  switch (msg.id) {
    case WM_UPDATE_CHOICE:
      OnUpdateChoiceMessage(msg.lParam);
      return true;
    case WM_INPUT_CHECK_DONE:
      OnInputCheckDone(msg.lParam);
      return true;
    case WM_FILE_CHECK_DONE:
      OnFileCheckDone(msg.lParam);
      return true;
    default:
      return false;
  }
}

void StartFlow::OnUpdateChoice(bool updateNow) {
  context_.PostToCoordinator(WM_UPDATE_CHOICE, 0, updateNow ? 1 : 0, nullptr);
}

void StartFlow::OnUpdateChoiceMessage(std::intptr_t choice) {
  if (choice != 1) {
    OpenInputCheck();
    return;
  }
  if (!uses_.updater.StartUpdater()) {
    uses_.prompts.ShowMessageBox(L"启动更新程序失败", L"提示");
    context_.SetExitStatus(1);
  }
  context_.PostToCoordinator(kit::WM_CLOSE, 0, 0, nullptr);
}

void StartFlow::OnInputCheckDone(std::intptr_t passed) {
  if (passed != 1) {
    context_.FailAndExit();
    return;
  }
  context_.OpenWindow(IDW_FILE_CHECK);
  context_.CloseWindow(IDW_INPUT_CHECK, 1);
}

void StartFlow::OnFileCheckDone(std::intptr_t failed) {
  if (failed != 0) {
    context_.FailAndExit();
    return;
  }
  std::wstring error;
  UnitData unit;
  if (!uses_.unitStore.LoadUnitData(&unit, &error)) {
    uses_.prompts.ShowPrompt(error, 1);
    context_.FailAndExit();
    return;
  }
  context_.unit() = unit;
  context_.SetDesktopLock(true);
  context_.OpenWindow(IDW_START);
  context_.CloseWindow(IDW_FILE_CHECK, 1);
}

void StartFlow::OnInputCheckFinished(bool passed) {
  context_.PostToCoordinator(WM_INPUT_CHECK_DONE, 0, passed ? 1 : 0, nullptr);
}

void StartFlow::OnFileCheckFinished(int failedCount) {
  context_.PostToCoordinator(WM_FILE_CHECK_DONE, 0, failedCount, nullptr);
}

void StartFlow::OnStartWindowReady() {
  common::StartStep("unit address asked");
  if (uses_.login.RequestUnitLoginUrl(context_.unit().unitId)) return;
  // Nobody can fetch the address in this build: the start window shows its failure prompt, so
  // the candidate can retry or leave instead of facing a waiting screen that never ends.
  context_.PostToWindow(IDW_START, WM_START_RESULT, 0, 0,
                        kit::MakePayload(StartWindowResult{false, L"无法获取考试地址"}));
}

// The start window's way out (after it could not fetch the exam's address, or by the candidate's
// choice before the exam opened): the start did not get there.
void StartFlow::OnStartWindowExit() { context_.FailAndExit(); }
