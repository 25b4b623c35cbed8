#pragma once
// The start sequence: update offer, input-method check, client file check, local store, desktop
// lock, start window. GUI thread throughout.
#include "checks/CFileCheckUI.h"
#include "coordinator/CoordinatorFlow.h"
#include "coordinator/CoordinatorServices.h"
#include "coordinator/FlowContext.h"
#include "ui/CInputCheckUI.h"
#include "ui/CStartUI.h"
#include "update/CUpdateVersionUIDelegate.h"
#include "update/UpdaterService.h"

// The prompt of a start in a desktop session the lock-down cannot lock (a Wayland one).
inline constexpr const wchar_t* kUnlockableSessionText =
    L"当前桌面会话（Wayland）无法锁定考试环境，考试不能开始。请注销，在登录界面选择“在线考试”会话后重新登录；"
    L"如没有该选项，请联系考点管理员。";

class StartFlow : public CoordinatorFlow,
                  public ui::CInputCheckUIDelegate,
                  public checks::CFileCheckUIDelegate,
                  public ui::CStartUIDelegate,
                  public update::CUpdateVersionUIDelegate {
 public:
  // What the start sequence uses besides the coordinator; each outlives the flow.
  struct Uses {
    UpdaterService& updater;
    DesktopLockService& desktop;
    PromptService& prompts;
    UnitStoreService& unitStore;
    CheckService& checks;
    InputMethodService& inputMethods;
    LoginService& login;
  };
  StartFlow(FlowContext& context, Uses uses) : context_(context), uses_(uses) {}

  // The coordinator's start: offer the update, or set the input methods up and open the check.
  void Begin();
  bool HandleMessage(kit::Message& msg) override;

  void OnInputCheckFinished(bool passed) override;
  void OnFileCheckFinished(int failedCount) override;
  void OnStartWindowReady() override;
  void OnStartWindowExit() override;
  void OnUpdateChoice(bool updateNow) override;

 private:
  void OnUpdateChoiceMessage(std::intptr_t choice);
  void OnInputCheckDone(std::intptr_t passed);
  void OnFileCheckDone(std::intptr_t failed);
  void OpenInputCheck();

  FlowContext& context_;
  Uses uses_;
};
