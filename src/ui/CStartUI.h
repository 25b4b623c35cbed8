#pragma once
// The start screen between the checks and the exam browser. Created by the coordinator (see the
// Create* forms of CTavroExamSystemBaseUI) and reports through its delegate. GUI thread.
#include <string>

#include "ui/CTavroExamSystemBaseUI.h"

namespace ui {

// CStartUI's message: payload StartWindowResult.
constexpr unsigned WM_START_RESULT = 0x677;

// Called on the GUI thread by CStartUI. Implemented by the coordinator, which outlives the window.
class CStartUIDelegate {
 public:
  // Slot 0: the start screen is up (or the candidate asked to retry): fetch the unit's address.
  virtual void OnStartWindowReady() = 0;
  // Slot 1: the candidate gave up after a failure: leave the program.
  virtual void OnStartWindowExit() = 0;

 protected:
  ~CStartUIDelegate() = default;
};

// Payload of WM_START_RESULT.
struct StartWindowResult {
  bool ok = false;
  std::wstring text;
};

// The waiting screen between the checks and the exam browser (full screen).
class CStartUI : public CTavroExamSystemBaseUI {
 public:
  void SetDelegate(CStartUIDelegate* delegate) { delegate_ = delegate; }
  std::intptr_t HandleMessage(kit::Message& msg) override;

 protected:
  void InitWindow() override;
  void Notify(kit::NotifyMsg& msg) override;

 private:
  CStartUIDelegate* delegate_ = nullptr;
};

}  // namespace ui
