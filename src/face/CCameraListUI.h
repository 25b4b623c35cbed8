#pragma once
// The camera list (1007): one row per camera name, the first one chosen. "camera_ok_btn" asks
// the coordinator to open the chosen camera and keeps the window open, with its buttons disabled
// until the result (WM_CAMERA_LIST_RESULT) arrives, so a second press does nothing: opened ->
// OnCameraListClosed(true) and close; not opened -> the prompt "摄像头打开失败", the list stays
// for another choice. Closing ("camera_list_close_btn", or "camera_cancle_btn") ->
// OnCameraListClosed(false). Created by the coordinator, modal. GUI thread.
#include <string>
#include <vector>

#include "ui/CTavroExamSystemBaseUI.h"

namespace face {

constexpr unsigned WM_CAMERA_LIST_RESULT = 0x667;  // wParam 1 the chosen camera opened, 0 not

// Called on the GUI thread by CCameraListUI. Implemented by the coordinator.
class CCameraListDelegate {
 public:
  virtual void OnCameraChosen(int index) = 0;    // slot 0
  virtual void OnCameraListClosed(bool ok) = 0;  // slot 1

 protected:
  ~CCameraListDelegate() = default;
};

class CCameraListUI : public ui::CTavroExamSystemBaseUI {
 public:
  explicit CCameraListUI(std::vector<std::string> names) : names_(std::move(names)) {}
  void SetDelegate(CCameraListDelegate* delegate) { delegate_ = delegate; }
  std::intptr_t HandleMessage(kit::Message& msg) override;

 protected:
  void InitWindow() override;
  void OnClick(kit::NotifyMsg& msg) override;

 private:
  void EnableButtons(bool enable);
  std::vector<std::string> names_;  // UTF-8
  CCameraListDelegate* delegate_ = nullptr;
};

}  // namespace face
