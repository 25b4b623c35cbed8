#include "ui/CFloatButtonUI.h"

#include "ui/IsSysClose.h"

namespace ui {

using namespace kit;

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

}  // namespace ui
