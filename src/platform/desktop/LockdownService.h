#pragma once
// The desktop layer's lock-down steps as the coordinator asks for them (DesktopLockService): the
// taskbar, the task-manager watch and whether the session can be locked, with the program's log
// lines where the desktop could not do what was asked. GUI thread.
#include "platform/desktop/Desktop.h"
#include "platform/desktop/DesktopLockService.h"

namespace desktop {

class LockdownService final : public DesktopLockService {
 public:
  // desktop outlives this object.
  explicit LockdownService(Desktop& desktop) : desktop_(desktop) {}

  void ShowHideTaskBar(bool hide) override;
  void WatchTaskManager() override { desktop_.WatchTaskManager(); }
  bool SessionCanBeLocked() override;

 private:
  Desktop& desktop_;
};

}  // namespace desktop
