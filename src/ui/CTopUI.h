#pragma once
// The face scan overlay. Created by the coordinator (see the Create* forms of
// CTavroExamSystemBaseUI) and reports through its delegate. GUI thread.
#include "ui/CTavroExamSystemBaseUI.h"

namespace ui {

// CTopUI's messages.
constexpr unsigned WM_TOP_START_SCAN = 0x665;    // start the scan animation, then OnScanStarted
constexpr unsigned WM_TOP_SCAN_CONTROL = 0x666;  // lParam != 0 restart, 0 stop
// The blink hint from the face controller's thread, posted to the GUI thread: lParam 1 show, 0 hide.
constexpr unsigned WM_TOP_EYE_HINT = 0x6A1;
// Posted by the overlay to its parent when it exists (wParam = the overlay's handle), so that the
// face window can lay it over its picture area.
constexpr unsigned WM_TOP_OVERLAY_READY = 0x6A0;

// Timer of the scan animation and its period.
constexpr unsigned kScanTimerId = 2021;
constexpr unsigned kScanTimerPeriodMs = 40;
constexpr int kScanLastFrame = 300;  // frames 0, 2, ... 298 are shown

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

}  // namespace ui
