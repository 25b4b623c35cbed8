#pragma once
// The locked exam window's defence of its place on an X desktop: while guarded, the window stays
// mapped, full screen, on every virtual desktop, above every other program's windows, and the
// keyboard focus stays with this program. The window manager (or another client) can still be
// asked to minimise, unmap, move, cover, show the desktop or switch desktops; the guard sees the
// resulting X events on a connection of its own and undoes each within a round trip:
//
//   exam window unmapped / iconified  -> _NET_WM_STATE and _NET_WM_DESKTOP written on the
//                                         withdrawn window, then mapped and activated
//   focus left for another program    -> _NET_ACTIVE_WINDOW (source 2: a pager's request, which
//                                         the window manager honours without focus-stealing rules)
//   _NET_SHOWING_DESKTOP 1            -> _NET_SHOWING_DESKTOP 0
//   _NET_CURRENT_DESKTOP changed      -> back to the desktop the guard started on
//   _NET_WM_STATE lost FULLSCREEN,
//   ABOVE, or gained HIDDEN           -> _NET_WM_STATE add FULLSCREEN + ABOVE (and activate)
//   _NET_WM_DESKTOP not all desktops  -> _NET_WM_DESKTOP 0xFFFFFFFF
//   moved or resized off its monitor  -> full screen again (_NET_WM_STATE, _NET_MOVERESIZE_WINDOW)
//   another program's window above it -> that window restacked below it (_NET_RESTACK_WINDOW;
//                                         an override-redirect one directly)
//   reparented into another client's   -> back to the root (before that client can take it
//   window                                 down with it when it exits)
//   destroyed by another client        -> the window-lost callback (the program makes a new one)
//
// Without a window manager the guard maps, raises and focuses the window itself. Windows of this
// program (prompts, the login window, dialogs) are never lowered and may hold the focus: they are
// recognised by the resource-id range of Qt's X connection (so the guard needs Qt's X11 platform:
// Start is false without it). A check of
// everything also runs once a second as the fallback. Pause(true) stops the defence (for a modal
// dialog that may be another client's window). GUI thread only; events are read by a socket
// notifier on the GUI thread's event loop.
#include <functional>
#include <memory>
#include <string>

#include "platform/desktop/Desktop.h"

namespace desktop {

class WindowGuard {
 public:
  WindowGuard();
  ~WindowGuard();
  WindowGuard(const WindowGuard&) = delete;
  WindowGuard& operator=(const WindowGuard&) = delete;

  // Guards window (a top-level X window of this program) until Stop; false without a display.
  // A window not shown yet is defended from the moment it is first mapped.
  bool Start(WindowId window);
  void Stop();
  void Pause(bool paused);
  bool Guarding() const;
  // Each counter-measure taken, by name ("activate", "map", "state", "desktop", "showing-desktop",
  // "current-desktop", "fullscreen", "restack"), for the lock-down's log and tests.
  void SetMeasureObserver(std::function<void(const std::string& measure)> observer);
  // Called after every check that took a counter-measure (the lock's keyboard grab is asked for
  // again then: an unmap or a reparent may have ended it).
  void SetAfterMeasures(std::function<void()> afterMeasures);
  // Called (on the GUI thread's next turn, the guard stopped) when another client destroyed the
  // guarded window; the program makes a new one and guards that.
  void SetWindowLost(std::function<void(WindowId window)> lost);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace desktop
