/*
 * Reports the button that was pressed to the delegate and then closes the window. Without a
 * delegate, opening the window shows the missing-delegate box and clicks do nothing.
 */
#include "face/CCameraCheckUI.h"

#include "platform/kit/MessageBox.h"

namespace face {

using namespace kit;

void ShowMissingDelegateBox() { ShowMessageBox(L"代理对象没有设置", L"提示", MessageBoxIcon::None); }

void CCameraCheckUI::InitWindow() {
  ApplyDPI();
  if (!delegate_) ShowMissingDelegateBox();
}

void CCameraCheckUI::OnClick(NotifyMsg& msg) {
  if (!delegate_) return;
  const std::wstring& name = msg.sender->GetName();
  if (name == L"retry_btn") {
    delegate_->OnRetryCameras();
  } else if (name == L"jump_btn") {
    delegate_->OnCameraCheckDone();
  } else if (name == L"hint_close_btn") {
    delegate_->OnCameraCheckCancelled();
  } else {
    // A click on any other control must leave the window open, so it skips the Close below.
    return;
  }
  Close();
}

std::intptr_t CCameraCheckUI::HandleMessage(Message& msg) {
  if (msg.id == WM_SHOWWINDOW) {
    NeedUpdate();  // repaint the whole window
  } else if (msg.id == WM_DPICHANGED) {
    ui::ApplyDpiChange(*this, msg);
    return 0;
  }
  return CTavroExamSystemBaseUI::HandleMessage(msg);
}

}  // namespace face
