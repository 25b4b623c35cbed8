#include "ui/PresentationWindows.h"

#include "common/Strings.h"
#include "ui/CHintUI.h"

namespace ui {

using namespace kit;

namespace {
bool IsSysClose(const Message& msg) { return msg.id == WM_SYSCOMMAND && (msg.wParam & 0xFFF0) == SC_CLOSE; }
}  // namespace

// ---------------------------------------------------------------- CLoadWaitingUI

void CLoadWaitingUI::InitWindow() {
  ApplyDPI();
  CenterWindow();
  SetTopMost(true);
}

std::intptr_t CLoadWaitingUI::HandleMessage(Message& msg) {
  if (IsSysClose(msg)) return 0;
  return CTavroExamSystemBaseUI::HandleMessage(msg);
}

// ---------------------------------------------------------------- CStartUI

void CStartUI::InitWindow() {
  ApplyDPI();
  CenterWindow();
  ToMaxScreen();
}

void CStartUI::Notify(NotifyMsg& msg) {
  if (msg.type == "windowinit" && delegate_) delegate_->OnStartWindowReady();
  CTavroExamSystemBaseUI::Notify(msg);
}

std::intptr_t CStartUI::HandleMessage(Message& msg) {
  if (IsSysClose(msg)) return 0;
  if (msg.id == WM_START_RESULT) {
    StartWindowResult result;
    if (auto* r = msg.Get<StartWindowResult>()) result = *r;
    if (result.ok) {
      Close(1);
      return 0;
    }
    int answer = ShowHintOwned(L"打开应用失败，是否重试？", handle(), kHintTypeYesNo);
    if (!delegate_) return 0;
    if (answer == kHintOk) delegate_->OnStartWindowReady();
    else delegate_->OnStartWindowExit();
    return 0;
  }
  return CTavroExamSystemBaseUI::HandleMessage(msg);
}

// ---------------------------------------------------------------- CTopUI

void CTopUI::InitWindow() {
  ApplyDPI();
  faceLabel_ = FindControl(L"face_label");
  gifLabel_ = FindControl(L"gif_label");
  ShowEyeHint(false);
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

// ---------------------------------------------------------------- CFloatButtonUI

void CFloatButtonUI::InitWindow() {
  ApplyDPI();
  MakeChildOf(GetParentHandle());
  SetStyle((GetStyle() & 0xFF3FFFFFu) | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  SetWindowPos(ZOrder::TopMost, dpi_ * 100 / 96, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  if (Control* b = FindControl(L"foward_btn")) {
    b->SetTag(0);
    b->SetText(L"切出");
  }
}

void CFloatButtonUI::OnClick(NotifyMsg& msg) {
  if (msg.sender->GetName() != L"foward_btn") return;
  Control* b = msg.sender;
  if (b->GetTag() == 0) {
    b->SetText(L"切入");
    b->SetTag(1);
    if (delegate_) delegate_->OnSwitchLock(false);
  } else {
    b->SetText(L"切出");
    b->SetTag(0);
    if (delegate_) delegate_->OnSwitchLock(true);
  }
}

std::intptr_t CFloatButtonUI::HandleMessage(Message& msg) {
  if (IsSysClose(msg)) return 0;
  return CTavroExamSystemBaseUI::HandleMessage(msg);
}

// ---------------------------------------------------------------- CAppAlertUI

void CAppAlertUI::InitWindow() {
  ApplyDPI();
  QRect s = PrimaryScreenRect();
  SetWindowPos(ZOrder::NoTopMost, 0, 0, s.width(), s.height(), SWP_NOACTIVATE);
  Fill();
}

void CAppAlertUI::Fill() {
  if (Control* t = FindControl(L"title_label")) {
    t->SetText(record_.title);
    t->SetToolTip(record_.title);
  }
  if (Control* c = FindControl(L"content_label")) {
    c->SetText(record_.content);
    c->SetToolTip(record_.content);
  }
  if (Control* b = FindControl(L"exce_btn")) b->SetText(record_.buttonText);
}

void CAppAlertUI::OnClick(NotifyMsg& msg) {
  if (msg.sender->GetName() == L"exce_btn") Close(1);
}

std::intptr_t CAppAlertUI::HandleMessage(Message& msg) {
  if (IsSysClose(msg)) return 0;
  if (msg.id == WM_APP_ALERT_UPDATE) {
    if (auto* r = msg.Get<AppAlertRecord>()) {
      record_ = *r;
      Fill();
    }
    return 0;
  }
  return CTavroExamSystemBaseUI::HandleMessage(msg);
}

}  // namespace ui
