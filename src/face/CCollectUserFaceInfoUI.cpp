/*
 * Runs the face window from the first camera check to one final result code. InitWindow fills in
 * the texts and swaps the layout's picture area for a CCameraPreviewUI; the "windowinit"
 * notification then attaches the preview, starts the overlay timer and asks the delegate to check
 * the cameras. Later messages place the overlay, open the camera or set a picture, and the ways of
 * ending handled here meet in Finish.
 */
#include "face/CCollectUserFaceInfoUI.h"

#include "common/IniFile.h"
#include "common/Paths.h"
#include "face/CCameraCheckUI.h"
#include "face/CCameraPreviewUI.h"
#include "platform/kit/Controls.h"
#include "ui/CTopUI.h"
#include "ui/IsSysClose.h"

namespace face {

using namespace kit;

std::vector<std::wstring> CCollectUserFaceInfoUI::ReadInstructions() {
  const std::wstring ini = common::GetExeDir() + L"face_check_config.ini";
  std::vector<std::wstring> lines;
  const long count = common::IniFile::ReadInt(ini, L"info", L"field_count", 0);
  // Numbering starts at 1 and a blank entry does not stop the loop: with field_2 empty, field_1
  // and field_3 are still read. The cap of 1000 bounds a wrong field_count.
  for (long i = 1; i <= count && i <= 1000; ++i) {
    std::wstring line = common::IniFile::ReadString(ini, L"info", L"field_" + std::to_wstring(i));
    if (line.size() > 2048) line.resize(2048);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

void CCollectUserFaceInfoUI::InitWindow() {
  ApplyDPI();
  if (!delegate_) {
    ShowMissingDelegateBox();
    return;
  }
  CenterWindow();
  if (Control* name = FindControl(L"uname_label")) name->SetText(candidateName_);
  if (auto* list = Find<List>(L"check_value_list")) {
    for (const std::wstring& line : ReadInstructions()) {
      std::wstring error;
      Control* row = BuildLayout(L"FaceCheckListCellUI.xml", &error);
      if (!row) continue;
      if (Control* info = row->FindControl(L"info_label")) info->SetText(line);
      list->Add(row);
    }
  }
  // The camera picture takes the place of the layout's picture area, under its name.
  Control* area = FindControl(L"show_face_hlayout");
  Container* parent = area ? area->GetParent() : nullptr;
  if (parent) {
    // Index and padding are read while the area is still in its parent, so that the preview can
    // take over the same place and spacing.
    const int index = parent->GetItemIndex(area);
    const Insets padding = area->GetPadding();
    parent->Remove(area);
    preview_ = new CCameraPreviewUI;
    preview_->SetName(L"show_face_hlayout");
    preview_->SetPadding(padding);
    parent->AddAt(preview_, index);
  }
}

void CCollectUserFaceInfoUI::Notify(NotifyMsg& msg) {
  if (msg.type == "windowinit" && delegate_) {
    if (preview_) preview_->AttachAsPreviewTarget();
    PlaceOverlay();
    SetTimer(handle(), kOverlayTimerId, 100);
    delegate_->OnCheckCameras();
  } else if (msg.type == "windowsize") {
    PlaceOverlay();
  }
  CTavroExamSystemBaseUI::Notify(msg);
}

// Does nothing until both the overlay window and the preview exist. It then leaves placedFor_
// unset, so the timer tries again on its next tick.
void CCollectUserFaceInfoUI::PlaceOverlay() {
  auto* top = dynamic_cast<SkinWindow*>(FromHandle(overlay_));
  if (!top || !preview_) return;
  const QRect window = GetWindowRect();
  // The control's position is relative to the window; adding the window's corner gives screen
  // coordinates.
  const QRect area = preview_->GetPos().translated(window.topLeft());
  placedFor_ = window;
  const QSize size = top->GetWindowRect().size();
  top->SetWindowPos(ZOrder::None, area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, 0, 0,
                    SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CCollectUserFaceInfoUI::OnClick(NotifyMsg& msg) {
  if (msg.sender->GetName() == L"CollectDataClosebtn") Finish(0);
}

void CCollectUserFaceInfoUI::Finish(int code) {
  // The first code wins. The flag is set before the delegate and Close are called, so a further
  // result or close request arriving during them is ignored.
  if (finished_) return;
  finished_ = true;
  KillTimer(handle(), kOverlayTimerId);
  if (preview_) preview_->DetachPreviewTarget();
  if (delegate_) delegate_->OnCollectWindowClosed(code);
  Close();
}

std::intptr_t CCollectUserFaceInfoUI::HandleMessage(Message& msg) {
  if (ui::IsSysClose(msg)) {
    Finish(0);
    return 0;
  }
  switch (msg.id) {
    case ui::WM_TOP_OVERLAY_READY:
      overlay_ = static_cast<Handle>(msg.wParam);
      PlaceOverlay();
      return 0;
    case WM_FACE_START_CAMERA:
      if (delegate_) delegate_->OnOpenCamera();
      return 0;
    case WM_FACE_PICTURE:
      if (const auto* path = msg.Get<std::wstring>()) {
        if (preview_ && common::FileExists(*path)) preview_->SetBkImage(*path);
      }
      return 0;
    case WM_FACE_RESULT:
    case WM_FACE_RESULT_ALT:
      Finish(static_cast<int>(msg.lParam));
      return 0;
    case WM_FACE_CLOSE_CODE:
      Finish(static_cast<int>(msg.wParam));
      return 0;
    case WM_TIMER:
      if (msg.wParam == kOverlayTimerId) {
        // The window is compared with the rectangle of the last placement, so the overlay is moved
        // only after a change.
        if (GetWindowRect() != placedFor_) PlaceOverlay();
        return 0;
      }
      break;
    default:
      break;
  }
  return CTavroExamSystemBaseUI::HandleMessage(msg);
}

}  // namespace face
