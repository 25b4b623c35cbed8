#pragma once
// What the IM command controller reports to its owner (the coordinator). Every operation is
// called on the IM layer's event-loop thread, never the GUI thread: an implementation only checks
// window handles, copies its arguments and posts messages or starts workers; it must not block and
// must not touch a window. The delegate must outlive the controller's attachment (detach first).
#include <string>

#include "ui/AppAlertRecord.h"

namespace im {

class CEasemobControllerDelegate {
 public:
  virtual ~CEasemobControllerDelegate() = default;
  // Slot 0: a "CMD_EXAM_SCREEN_CAPTURE" order; captureConfig is the attribute text exactly as
  // received (UTF-8 JSON).
  virtual void OnCaptureCommand(std::string /*captureConfig*/) {}
  // Slot 1: a "CMD_APP_ALERT" with title, content and button text all present; the callee keeps
  // its own copy.
  virtual void OnAlertMessage(ui::AppAlertRecord /*alert*/) {}
  // Slot 2: never called by the controller.
  virtual void OnReserved() {}
};

}  // namespace im
