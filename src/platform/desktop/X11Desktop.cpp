#include "platform/desktop/X11Desktop.h"

#include "platform/desktop/Screens.h"
#include "platform/desktop/TopLevelWindows.h"

namespace desktop {

std::vector<WindowId> X11Desktop::FindTopLevelWindowsByTitle(const std::vector<std::string>& titles) {
  return desktop::FindTopLevelWindowsByTitle(titles);
}

bool X11Desktop::LowerAndHideWindow(WindowId window) { return desktop::LowerAndHideWindow(window); }

bool X11Desktop::AskWindowToClose(WindowId window) { return desktop::AskWindowToClose(window); }

std::vector<Monitor> X11Desktop::Monitors() { return ReadMonitors(); }

bool X11Desktop::CapturePrimaryScreen(ScreenImage* image) { return CapturePrimaryMonitor(image); }

}  // namespace desktop
