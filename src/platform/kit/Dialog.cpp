/*
 * Keeps the result in code_ and ended_, so that an EndDialog call still counts when no modal loop
 * is running.
 */
#include "platform/kit/Dialog.h"

namespace kit {

int Dialog::DoModal() {
  ended_ = false;
  code_ = 0;
  Handle h = Create();
  OnInitDialog();
  // EndDialog called inside OnInitDialog has already set ended_, so the loop is skipped.
  if (!ended_ && IsWindow(h)) RunModalLoop(h);
  Destroy();
  return code_;
}

void Dialog::EndDialog(int code) {
  code_ = code;
  ended_ = true;
  EndModalLoop(handle(), code);
}

std::intptr_t Dialog::HandleMessage(Message& msg) {
  switch (msg.id) {
    case WM_CLOSE:
      EndDialog(IDCANCEL);
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    default:
      return Window::HandleMessage(msg);
  }
}

}  // namespace kit
