#pragma once
// Top-level windows of other programs found by title, and the task-manager watch of the
// lock-down. GUI thread (uses the shared connection of XConnection.h).
#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

using XWindowId = std::uint32_t;

// Top-level client windows whose title (UTF-8) equals one of titles; empty without a display.
std::vector<XWindowId> FindTopLevelWindowsByTitle(const std::vector<std::string>& titles);
// Moves the window to the bottom of the stack and unmaps it.
bool LowerAndHideWindow(XWindowId window);
// Asks the window's client to close it (WM_PROTOCOLS / WM_DELETE_WINDOW client message).
bool AskWindowToClose(XWindowId window);

// Window titles of the system's task managers and system monitors (exact titles).
const std::vector<std::string>& TaskManagerTitles();

// One tick of the watch (the coordinator's timer 2000, every 500 ms while locked): every task
// manager window found is lowered, hidden and asked to close. Returns how many were found.
int WatchTaskManager();

}  // namespace desktop
