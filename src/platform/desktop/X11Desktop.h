#pragma once
// The desktop on X11: the taskbar is the EWMH dock panel and the work area _NET_WORKAREA
// (Taskbar.h), windows are found by their titles (TopLevelWindows.h), the hook is a set of passive
// key grabs plus an in-process filter (KeyboardHook.h), monitors and capture come from RandR and
// GetImage (Screens.h). Every operation opens the connection it needs when it runs, so a display
// that goes away makes operations fail rather than the program. GUI thread.
#include "platform/desktop/Desktop.h"
#include "platform/desktop/KeyboardHook.h"
#include "platform/desktop/Taskbar.h"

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
  bool InstallKeyboardHook() override { return hook_.Install(); }
  void RemoveKeyboardHook() override { hook_.Remove(); }
  bool KeyboardHookActive() const override { return hook_.IsActive(); }
  bool KeyboardHookComplete() const override { return hook_.IsComplete(); }
  void SetKeyObserver(std::function<void(const HookedKey&)> observer) override {
    hook_.SetKeyObserver(std::move(observer));
  }
  std::vector<Monitor> Monitors() override;
  bool CapturePrimaryScreen(ScreenImage* image) override;

  // How many key grabs the hook holds (the keyboard check's detail).
  int KeyGrabCount() const { return hook_.GrabCount(); }

 private:
  Taskbar taskbar_;
  KeyboardHook hook_;
};

}  // namespace desktop
