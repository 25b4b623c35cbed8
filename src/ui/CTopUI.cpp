#include "ui/CTopUI.h"

#include "common/Strings.h"
#include "platform/kit/SkinArchive.h"

namespace ui {

using namespace kit;

void CTopUI::InitWindow() {
  ApplyDPI();
  faceLabel_ = FindControl(L"face_label");
  gifLabel_ = FindControl(L"gif_label");
  ShowEyeHint(false);
  if (GetParentHandle()) PostMessage(GetParentHandle(), WM_TOP_OVERLAY_READY, handle());
}

void CTopUI::ShowEyeHint(bool show) {
  if (Control* eye = FindControl(L"eye_hint_label")) eye->SetVisible(show);
}

void CTopUI::StartScanAnimation() {
  frame_ = 0;
  scanning_ = true;
  if (faceLabel_) faceLabel_->SetBkImage(L"rong/rong_00000.png");
  SetTimer(handle(), kScanTimerId, kScanTimerPeriodMs);
}

void CTopUI::StopScanAnimation() {
  scanning_ = false;
  KillTimer(handle(), kScanTimerId);
  // The frames (150 of 300 x 300) are not shown again unless the scan restarts.
  if (GetArchive()) GetArchive()->ForgetPictures(L"rong/");
}

void CTopUI::OnScanTimer() {
  if (!scanning_) return;
  if (faceLabel_) faceLabel_->SetBkImage(common::FormatWide(L"rong/rong_%05d.png", frame_));
  frame_ += 2;
  if (frame_ >= kScanLastFrame) {
    StopScanAnimation();
    if (delegate_) delegate_->OnScanAnimationEnded();
  }
}

std::intptr_t CTopUI::HandleMessage(Message& msg) {
  switch (msg.id) {
    case WM_TOP_START_SCAN:
      StartScanAnimation();
      if (delegate_) delegate_->OnScanStarted();
      return 0;
    case WM_TOP_SCAN_CONTROL:
      if (msg.lParam != 0) StartScanAnimation();
      else StopScanAnimation();
      return 0;
    case WM_TOP_EYE_HINT:
      ShowEyeHint(msg.lParam != 0);
      return 0;
    case WM_TIMER:
      if (msg.wParam == kScanTimerId) {
        OnScanTimer();
        return 0;
      }
      break;
    default:
      break;
  }
  return CTavroExamSystemBaseUI::HandleMessage(msg);
}

}  // namespace ui
