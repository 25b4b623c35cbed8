#pragma once
// The "no camera found" window (1006): retry the camera check, skip (the exam goes on without
// camera monitoring) or cancel the face check. Created by the coordinator, modal. GUI thread.
#include "ui/CTavroExamSystemBaseUI.h"

namespace face {

// Called on the GUI thread by CCameraCheckUI. Implemented by the coordinator.
class CCameraCheckUIDelegate {
 public:
  virtual void OnRetryCameras() = 0;          // slot 0: "retry_btn"
  virtual void OnCameraCheckDone() = 0;       // slot 1: "jump_btn" (skip)
  virtual void OnCameraCheckCancelled() = 0;  // slot 2: "hint_close_btn"

 protected:
  ~CCameraCheckUIDelegate() = default;
};

class CCameraCheckUI : public ui::CTavroExamSystemBaseUI {
 public:
  void SetDelegate(CCameraCheckUIDelegate* delegate) { delegate_ = delegate; }
  std::intptr_t HandleMessage(kit::Message& msg) override;

 protected:
  void InitWindow() override;
  void OnClick(kit::NotifyMsg& msg) override;

 private:
  CCameraCheckUIDelegate* delegate_ = nullptr;
};

// The message box every face hint window shows instead of working when it has no delegate.
void ShowMissingDelegateBox();

}  // namespace face
