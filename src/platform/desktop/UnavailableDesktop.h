#pragma once
// The desktop where there is none (no X display, or its server does not answer): nothing is
// found, nothing can be hidden, grabbed or captured. The hook's failure is written to hook.txt like
// any refused install. GUI thread.
#include "platform/desktop/Desktop.h"

namespace desktop {

class UnavailableDesktop : public Desktop {
 public:
  bool Available() const override { return false; }
  bool ShowHideTaskBar(bool) override { return false; }
  bool IsTaskbarVisible() override { return false; }
  bool GetWorkArea(Rect*) override { return false; }
  std::vector<WindowId> FindTopLevelWindowsByTitle(const std::vector<std::string>&) override { return {}; }
  bool LowerAndHideWindow(WindowId) override { return false; }
  bool AskWindowToClose(WindowId) override { return false; }
  bool InstallKeyboardHook() override;
  void RemoveKeyboardHook() override {}
  bool KeyboardHookActive() const override { return false; }
  bool KeyboardHookComplete() const override { return false; }
  void SetKeyObserver(std::function<void(const HookedKey&)>) override {}
  bool HoldWindowLock(WindowId) override { return false; }
  void ReleaseWindowLock() override {}
  void PauseWindowLock(bool) override {}
  bool WindowLockHeld() const override { return false; }
  bool KeyboardGrabbed() const override { return false; }
  std::vector<Monitor> Monitors() override { return {}; }
  bool CapturePrimaryScreen(ScreenImage*) override { return false; }
};

}  // namespace desktop
