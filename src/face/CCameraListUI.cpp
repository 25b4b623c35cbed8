/*
 * Shows the camera names and carries a choice to the delegate and its outcome back. InitWindow
 * tags each option with its index in names_, OnClick passes the tag of the selected option to
 * OnCameraChosen, and HandleMessage gets the outcome later as WM_CAMERA_LIST_RESULT. In between,
 * the OK and cancel buttons are disabled; either outcome enables them again.
 */
#include "face/CCameraListUI.h"

#include "common/Strings.h"
#include "face/CCameraCheckUI.h"
#include "platform/kit/Controls.h"
#include "platform/kit/MessageBox.h"
#include "ui/CHintUI.h"

namespace face {

using namespace kit;

void CCameraListUI::InitWindow() {
  ApplyDPI();
  if (!delegate_) {
    ShowMissingDelegateBox();
    return;
  }
  auto* list = Find<List>(L"camera_list_layout");
  if (!list) return;
  for (size_t i = 0; i < names_.size(); ++i) {
    std::wstring error;
    Control* row = BuildLayout(L"CameraListItem.xml", &error);
    if (!row) continue;
    // The tag is the index in names_, not the place in the list, because a row whose layout fails
    // is skipped: if row 1 of 3 fails, places 0 and 1 carry tags 0 and 2.
    row->SetTag(i);
    list->Add(row);
    if (auto* option = dynamic_cast<Option*>(row->FindControl(L"SelectOpt"))) {
      option->SetTag(i);
      if (i == 0) option->Selected(true);
    }
    if (Control* label = row->FindControl(L"camera_name_label")) {
      const std::wstring name = common::Utf8ToWide(names_[i]);
      label->SetText(name);
      label->SetToolTip(name);
    }
  }
}

void CCameraListUI::EnableButtons(bool enable) {
  for (const wchar_t* name : {L"camera_ok_btn", L"camera_cancle_btn"}) {
    if (Control* b = FindControl(name)) b->SetEnabled(enable);
  }
}

void CCameraListUI::OnClick(NotifyMsg& msg) {
  if (!delegate_) return;
  const std::wstring& name = msg.sender->GetName();
  if (name == L"camera_ok_btn") {
    auto* list = Find<List>(L"camera_list_layout");
    const Option* chosen = nullptr;
    for (int i = 0; list && i < list->GetCount() && !chosen; ++i) {
      auto* option = dynamic_cast<Option*>(list->GetItemAt(i)->FindControl(L"SelectOpt"));
      if (option && option->IsSelected()) chosen = option;
    }
    if (!chosen) {
      ShowMessageBox(L"请选择设备", L"提示", MessageBoxIcon::None);
      return;
    }
    // Disabled before the delegate is called: if the result were handled during that call,
    // disabling afterwards would undo its EnableButtons(true).
    EnableButtons(false);
    delegate_->OnCameraChosen(static_cast<int>(chosen->GetTag()));
  } else if (name == L"camera_list_close_btn" || name == L"camera_cancle_btn") {
    delegate_->OnCameraListClosed(false);
    Close();
  }
}

std::intptr_t CCameraListUI::HandleMessage(Message& msg) {
  if (msg.id == WM_CAMERA_LIST_RESULT) {
    EnableButtons(true);
    if (msg.wParam != 0) {
      if (delegate_) delegate_->OnCameraListClosed(true);
      Close();
    } else {
      ui::ShowHintOwned(L"摄像头打开失败", handle(), 1);
    }
    return 0;
  }
  return CTavroExamSystemBaseUI::HandleMessage(msg);
}

}  // namespace face
