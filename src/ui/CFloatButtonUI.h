#pragma once
// The desktop-lock switch over the exam browser. Created by the coordinator (see the Create*
// forms of CTavroExamSystemBaseUI) and reports through its delegate. GUI thread.
#include "ui/CTavroExamSystemBaseUI.h"

namespace ui {

// Called on the GUI thread by CFloatButtonUI. Implemented by the coordinator.
class CFloatButtonUIDelegate {
 public:
  // Slot 0: false = desktop lock off (the candidate switches out), true = lock on again.
  virtual void OnSwitchLock(bool lock) = 0;

 protected:
  ~CFloatButtonUIDelegate() = default;
};

// The "切出"/"切入" switch laid over the exam browser as a child window.
class CFloatButtonUI : public CTavroExamSystemBaseUI {
 public:
  void SetDelegate(CFloatButtonUIDelegate* delegate) { delegate_ = delegate; }
  std::intptr_t HandleMessage(kit::Message& msg) override;

 protected:
  void InitWindow() override;
  void OnClick(kit::NotifyMsg& msg) override;

 private:
  CFloatButtonUIDelegate* delegate_ = nullptr;
};

}  // namespace ui
