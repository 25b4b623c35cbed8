#include "ui/CLoadWaitingUI.h"

#include "ui/IsSysClose.h"

namespace ui {

using namespace kit;

void CLoadWaitingUI::InitWindow() {
  ApplyDPI();
  CenterWindow();
  SetTopMost(true);
}

std::intptr_t CLoadWaitingUI::HandleMessage(Message& msg) {
  if (IsSysClose(msg)) return 0;
  return CTavroExamSystemBaseUI::HandleMessage(msg);
}

}  // namespace ui
