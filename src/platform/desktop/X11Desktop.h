#pragma once
// The desktop on X11: the taskbar is the EWMH dock panel and the work area _NET_WORKAREA
// (Taskbar.h), windows are found by their titles (TopLevelWindows.h), the hook is a set of passive
// key grabs plus an in-process filter (KeyboardHook.h), the exam window's lock an active
// keyboard grab (KeyboardGrab.h) and a guard of its place (WindowGuard.h), monitors and capture come from RandR and
// GetImage (Screens.h). Every operation opens the connection it needs when it runs, so a display
// that goes away makes operations fail rather than the program. GUI thread.
#include "platform/desktop/Desktop.h"
#include "platform/desktop/KeyboardGrab.h"
#include "platform/desktop/KeyboardHook.h"
#include "platform/desktop/Taskbar.h"
#include "platform/desktop/WindowGuard.h"

namespace desktop {

class X11Desktop : public Desktop {
 public:
  bool Available() const override { return true; }
  bool ShowHideTaskBar(bool hide) override { return taskbar_.ShowHide(hide); }
  bool IsTaskbarVisible() override { return taskbar_.IsVisible(); }
  bool GetWorkArea(Rect* area) override { return taskbar_.GetWorkArea(area); }
  std::vector<WindowId> FindTopLevelWindowsByTitle(const std::vector<std::string>& titles) override;
  bool LowerAndHideWindow(WindowId window) override;
  bool AskWindowToClose(WindowId window) override;
  bool KeepWindowOnTop(WindowId window) override;
  bool InstallKeyboardHook() override { return hook_.Install(); }
  void InstallKeyboardHookThen(std::function<void(bool)> done) override { hook_.InstallThen(std::move(done)); }
  void RemoveKeyboardHook() override { hook_.Remove(); }
  bool KeyboardHookActive() const override { return hook_.IsActive(); }
  bool KeyboardHookComplete() const override { return hook_.IsComplete(); }
  void SetKeyObserver(std::function<void(const HookedKey&)> observer) override {
    hook_.SetKeyObserver(std::move(observer));
  }
  bool HoldWindowLock(WindowId window) override;
  void ReleaseWindowLock() override;
  void PauseWindowLock(bool paused) override;
  void SetWindowLockLost(std::function<void(WindowId)> lost) override;
  void SetLockCoverObserver(std::function<void(bool, const std::string&)> observer) override {
    grab_.SetCoverObserver(std::move(observer));
  }
  bool WindowLockHeld() const override { return grab_.Wanted() || guard_.Guarding(); }
  bool KeyboardGrabbed() const override { return grab_.Held(); }
  std::vector<Monitor> Monitors() override;
  bool CapturePrimaryScreen(ScreenImage* image) override;

  // Called with each counter-measure of the window lock's guard (WindowGuard.h); null removes it.
  void SetLockMeasureObserver(std::function<void(const std::string&)> observer) {
    guard_.SetMeasureObserver(std::move(observer));
  }
  // How many key grabs the hook holds (the keyboard check's detail).
  int KeyGrabCount() const { return hook_.GrabCount(); }

 private:
  Taskbar taskbar_;
  KeyboardHook hook_;
  // Declared after the hook: released first.
  KeyboardGrab grab_;
  WindowGuard guard_;
};

}  // namespace desktop
