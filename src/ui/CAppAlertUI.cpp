#include "ui/CAppAlertUI.h"

#include "ui/IsSysClose.h"

namespace ui {

using namespace kit;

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
