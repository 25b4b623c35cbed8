#pragma once
// Top-level windows of other programs found by title, on X11. GUI thread (uses the shared
// connection of XConnection.h).
#include <string>
#include <vector>

#include "platform/desktop/Desktop.h"

namespace desktop {

// Top-level client windows whose title (UTF-8) equals one of titles; empty without a display.
std::vector<WindowId> FindTopLevelWindowsByTitle(const std::vector<std::string>& titles);
// Moves the window to the bottom of the stack and unmaps it.
bool LowerAndHideWindow(WindowId window);
// Asks the window's client to close it (WM_PROTOCOLS / WM_DELETE_WINDOW client message).
bool AskWindowToClose(WindowId window);
// Asks the window manager to add the above state (EWMH _NET_WM_STATE, source 2) and raises the
// window (honoured directly without a window manager).
bool KeepWindowOnTop(WindowId window);

}  // namespace desktop
