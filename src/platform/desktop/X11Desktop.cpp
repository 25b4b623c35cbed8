#include "platform/desktop/X11Desktop.h"

#include "common/Log.h"
#include "common/Strings.h"
#include "platform/desktop/Screens.h"
#include "platform/desktop/TopLevelWindows.h"

namespace desktop {

std::vector<WindowId> X11Desktop::FindTopLevelWindowsByTitle(const std::vector<std::string>& titles) {
  return desktop::FindTopLevelWindowsByTitle(titles);
}

bool X11Desktop::LowerAndHideWindow(WindowId window) { return desktop::LowerAndHideWindow(window); }

bool X11Desktop::AskWindowToClose(WindowId window) { return desktop::AskWindowToClose(window); }

bool X11Desktop::KeepWindowOnTop(WindowId window) { return desktop::KeepWindowOnTop(window); }

bool X11Desktop::HoldWindowLock(WindowId window) {
  // The grab may be refused for a moment (not mapped yet, the window manager's switcher holds the
  // keyboard): it is retried, so the lock counts as held once either part runs.
  // The window's key handling exists by now; the lock-down's filter must see keys before it.
  hook_.PutFilterFirst();
  guard_.SetAfterMeasures([this] { grab_.Renew(); });
  bool guarded = guard_.Start(window);
  bool grabbed = grab_.Hold(window);
  common::WriteLog(L"hook.txt", common::FormatNarrow("fun:[desktop::X11Desktop::HoldWindowLock],window:[0x%x],"
                                                     "guard:[%d],grab:[%d],possible:[%d]\r\n",
                                                     window, guarded, grabbed, KeyboardGrab::Possible()));
  return guarded || grab_.Held();
}

void X11Desktop::ReleaseWindowLock() {
  if (grab_.Wanted() || guard_.Guarding()) {
    common::WriteLog(L"hook.txt", "fun:[desktop::X11Desktop::ReleaseWindowLock]\r\n");
  }
  grab_.Release();
  guard_.Stop();
}

void X11Desktop::SetWindowLockLost(std::function<void(WindowId)> lost) {
  if (!lost) {
    guard_.SetWindowLost(nullptr);
    return;
  }
  // A grab on a window that is gone is no grab: it is asked for again on the new window.
  guard_.SetWindowLost([this, lost = std::move(lost)](WindowId window) {
    grab_.Release();
    lost(window);
  });
}

void X11Desktop::PauseWindowLock(bool paused) {
  grab_.Suspend(paused);
  guard_.Pause(paused);
}

std::vector<Monitor> X11Desktop::Monitors() { return ReadMonitors(); }

bool X11Desktop::CapturePrimaryScreen(ScreenImage* image) { return CapturePrimaryMonitor(image); }

}  // namespace desktop
