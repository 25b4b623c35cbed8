#pragma once
// The windows that only present something: the camera wait, the start screen, the face scan
// overlay, the desktop-lock switch and the proctor's alert. Each is created by the coordinator
// (see the Create* forms of CTavroExamSystemBaseUI) and reports through its delegate. GUI thread.
#include <string>

#include "ui/AppAlertRecord.h"
#include "ui/CTavroExamSystemBaseUI.h"

namespace ui {

// Messages these windows handle.
enum PresentationMessage : unsigned {
  WM_TOP_START_SCAN = 0x665,     // CTopUI: start the scan animation, then OnScanStarted
  WM_TOP_SCAN_CONTROL = 0x666,   // CTopUI: lParam != 0 restart, 0 stop
  WM_APP_ALERT_UPDATE = 0x676,   // CAppAlertUI: payload AppAlertRecord replaces the record
  WM_START_RESULT = 0x677,       // CStartUI: payload StartWindowResult
};

// Timer of the scan animation and its period.
constexpr unsigned kScanTimerId = 2021;
constexpr unsigned kScanTimerPeriodMs = 40;
constexpr int kScanLastFrame = 300;  // frames 0, 2, ... 298 are shown

// "正在打开摄像头,请稍侯。。。。": centred, top-most, no delegate.
class CLoadWaitingUI : public CTavroExamSystemBaseUI {
 public:
  std::intptr_t HandleMessage(kit::Message& msg) override;

 protected:
  void InitWindow() override;
};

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

// Called on the GUI thread by CTopUI. Implemented by the coordinator, which outlives the window.
class CTopUIDelegate {
 public:
  // Slot 0: the scan animation started: close the camera wait, start the face collection.
  virtual void OnScanStarted() = 0;
  // Slot 1: the animation ran to its end (about 6 s) without being stopped.
  virtual void OnScanAnimationEnded() = 0;

 protected:
  ~CTopUIDelegate() = default;
};

// The transparent overlay over the face window's picture area.
class CTopUI : public CTavroExamSystemBaseUI {
 public:
  void SetDelegate(CTopUIDelegate* delegate) { delegate_ = delegate; }
  std::intptr_t HandleMessage(kit::Message& msg) override;

  void StartScanAnimation();
  void StopScanAnimation();
  bool IsScanning() const { return scanning_; }
  // One step of the animation (timer 2021); public so the frames can be walked without waiting.
  void OnScanTimer();
  int GetScanFrame() const { return frame_; }
  // "eye_hint_label" shown or hidden (the blink hint of the face check).
  void ShowEyeHint(bool show);

 protected:
  void InitWindow() override;

 private:
  CTopUIDelegate* delegate_ = nullptr;
  kit::Control* faceLabel_ = nullptr;
  kit::Control* gifLabel_ = nullptr;
  int frame_ = 0;
  bool scanning_ = false;
};

// Called on the GUI thread by CFloatButtonUI. Implemented by the coordinator.
class CFloatButtonUIDelegate {
 public:
  // Slot 0: false = desktop lock off (the candidate switches out), true = lock on again.
  virtual void OnSwitchLock(bool lock) = 0;

 protected:
  ~CFloatButtonUIDelegate() = default;
};

// The "切出"/"切入" switch laid over the exam browser as a child window.
class CFloatButtonUI : public CTavroExamSystemBaseUI {
 public:
  void SetDelegate(CFloatButtonUIDelegate* delegate) { delegate_ = delegate; }
  std::intptr_t HandleMessage(kit::Message& msg) override;

 protected:
  void InitWindow() override;
  void OnClick(kit::NotifyMsg& msg) override;

 private:
  CFloatButtonUIDelegate* delegate_ = nullptr;
};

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
