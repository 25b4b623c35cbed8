#include "ui/CStartUI.h"

#include "ui/CHintUI.h"
#include "ui/IsSysClose.h"

namespace ui {

using namespace kit;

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
    // Closed while the prompt was up (the program is already leaving): nothing left to decide.
    if (!delegate_ || !IsAlive()) return 0;
    if (answer == kHintOk) delegate_->OnStartWindowReady();
    else delegate_->OnStartWindowExit();
    return 0;
  }
  return CTavroExamSystemBaseUI::HandleMessage(msg);
}

}  // namespace ui
