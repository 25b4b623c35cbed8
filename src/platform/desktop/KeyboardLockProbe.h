#pragma once
// The keyboard check's question on an X desktop: can the program take and hold the exam window's
// keyboard lock here? The probe does what the lock does (KeyboardGrab.h, WindowGuard.h) with a
// window and a connection of its own:
//   1. the session is not a Wayland one (DisplaySession.h) and an X server answers;
//   2. the window, mapped (and managed, where a window manager runs), gets an active keyboard
//      grab with owner events. Refused (AlreadyGrabbed, Frozen) while another client holds the
//      keyboard; asked again for a moment first, since a window manager's switcher holds it only
//      while its keys are down;
//   3. unmapped and mapped again, it gets the grab again (the lock takes it back after an unmap);
//   4. the window manager answers an EWMH request of the kind the guard sends (_NET_WM_STATE add
//      ABOVE, source 2): the state appears on the window. Without a window manager the guard
//      stacks and focuses the window itself; there is nobody to ask and this step is skipped.
// The passive root grabs of KeyboardHook are not asked: every window manager holds some of them
// (openbox about 80), and while the active grab holds they never fire.
//
// The window is 1×1, undecorated, off the taskbar and asks not to be focused; it is destroyed
// and the grab released before the probe returns, whatever happened (a round trip makes sure
// the server has done both). Any thread. A few tens of milliseconds when everything answers;
// at most about limit when something does not; stop (when given) ends it early as a failure.
#include <atomic>
#include <chrono>

#include "platform/desktop/Desktop.h"

namespace desktop {

KeyboardLockVerdict ProbeKeyboardLock(std::chrono::milliseconds limit = std::chrono::milliseconds(1500),
                                      const std::atomic<bool>* stop = nullptr);

}  // namespace desktop
