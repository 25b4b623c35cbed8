#pragma once
// What the coordinator asks of the desktop lock-down layer. Implemented by LockdownService
// (this layer); tests hand in a recording fake. GUI thread only.
class DesktopLockService {
 public:
  virtual ~DesktopLockService() = default;
  // true hides the taskbar (the work area grows over it), false shows it again.
  virtual void ShowHideTaskBar(bool hide) = 0;
  // Called every 500 ms while the desktop is locked: closes task-manager windows.
  virtual void WatchTaskManager() = 0;
  // Whether this desktop session is one the lock-down can lock at all: false in a Wayland
  // session, where the program is an XWayland client and the compositor's shortcuts all work.
  // The implementation logs what told it apart.
  virtual bool SessionCanBeLocked() = 0;
};
