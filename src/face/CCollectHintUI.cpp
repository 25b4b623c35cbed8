/*
 * Offers either cancel or change camera, depending on severalCameras_, and passes the chosen
 * action to the delegate before closing.
 */
#include "face/CCollectHintUI.h"

#include "face/CCameraCheckUI.h"

namespace face {

void CCollectHintUI::InitWindow() {
  ApplyDPI();
  if (!delegate_) {
    ShowMissingDelegateBox();
    return;
  }
  if (kit::Control* cancel = FindControl(L"collect_cancle_btn")) cancel->SetVisible(!severalCameras_);
  if (kit::Control* change = FindControl(L"collect_return_btn")) change->SetVisible(severalCameras_);
}

void CCollectHintUI::OnClick(kit::NotifyMsg& msg) {
  if (!delegate_) return;
  const std::wstring& name = msg.sender->GetName();
  if (name == L"hint_close_btn" || name == L"collect_cancle_btn") {
    delegate_->OnHintCancelled();
  } else if (name == L"collect_return_btn") {
    delegate_->OnHintChangeCamera();
  } else if (name == L"collect_retry_btn") {
    delegate_->OnHintRetry();
  } else {
    // Other controls must not close the window, so they leave before Close.
    return;
  }
  Close();
}

}  // namespace face
