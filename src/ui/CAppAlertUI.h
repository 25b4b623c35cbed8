#pragma once
// The proctor's alert. Created by the coordinator (see CTavroExamSystemBaseUI::CreateAlert).
// GUI thread.
#include <utility>

#include "ui/AppAlertRecord.h"
#include "ui/CTavroExamSystemBaseUI.h"

namespace ui {

// CAppAlertUI's message: payload AppAlertRecord replaces the record.
constexpr unsigned WM_APP_ALERT_UPDATE = 0x676;

// The proctor's alert: full screen (not top-most), run modally by the coordinator.
class CAppAlertUI : public CTavroExamSystemBaseUI {
 public:
  explicit CAppAlertUI(AppAlertRecord record = {}) : record_(std::move(record)) {}
  const AppAlertRecord& GetRecord() const { return record_; }
  std::intptr_t HandleMessage(kit::Message& msg) override;

 protected:
  void InitWindow() override;
  void OnClick(kit::NotifyMsg& msg) override;

 private:
  void Fill();
  AppAlertRecord record_;
};

}  // namespace ui
