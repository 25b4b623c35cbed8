#pragma once
// "采集超时,请重新采集" (1011), after a collection time-out: cancel, change the camera (only
// offered when there are several; with one camera "取消" is offered instead), or retry.
// Created by the coordinator with the controller's several-cameras flag. GUI thread.
#include "ui/CTavroExamSystemBaseUI.h"

namespace face {

// Called on the GUI thread by CCollectHintUI. Implemented by the coordinator.
class CCollectHintUIDelegate {
 public:
  virtual void OnHintCancelled() = 0;     // slot 0: "hint_close_btn", "collect_cancle_btn"
  virtual void OnHintChangeCamera() = 0;  // slot 1: "collect_return_btn"
  virtual void OnHintRetry() = 0;         // slot 2: "collect_retry_btn"

 protected:
  ~CCollectHintUIDelegate() = default;
};

class CCollectHintUI : public ui::CTavroExamSystemBaseUI {
 public:
  explicit CCollectHintUI(bool severalCameras) : severalCameras_(severalCameras) {}
  void SetDelegate(CCollectHintUIDelegate* delegate) { delegate_ = delegate; }

 protected:
  void InitWindow() override;
  void OnClick(kit::NotifyMsg& msg) override;

 private:
  bool severalCameras_;
  CCollectHintUIDelegate* delegate_ = nullptr;
};

}  // namespace face
