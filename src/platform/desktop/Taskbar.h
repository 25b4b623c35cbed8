#pragma once
// The taskbar and the work area of an X desktop.
//
// The taskbar is the desktop panel: an EWMH dock window (_NET_WM_WINDOW_TYPE_DOCK) whose title or
// WM_CLASS names a known panel program (TaskbarPanelNames). Both tests matter: window managers
// keep small dock-typed windows of their own that must stay alone. The work area is the root's
// _NET_WORKAREA (x, y, width, height for each desktop).
//
// Hiding enlarges the work area by the height of every visible panel (on the side the panel sits
// on), remembers the work area from before, and unmaps the panels. Showing does something only
// when a panel is not visible: it maps and raises the panels and puts the remembered work area
// back. There is no separate Start button window on these desktops: the menu button is part of
// the panel window, so hiding the panel hides it too and the Start button step has nothing left
// to do.
//
// Not finding a panel is the caller's to log. GUI thread (uses the shared connection).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/Desktop.h"

namespace desktop {

// Titles or WM_CLASS names (compared without regard to case) of the panels taken as taskbar.
const std::vector<std::string>& TaskbarPanelNames();

class Taskbar {
 public:
  // Hide (true) or show (false); false when no panel is found (or there is no X display).
  bool ShowHide(bool hide);
  // Whether every panel found is visible; false when none is found.
  bool IsVisible();
  // Work area of the first desktop; false when the root has none.
  bool GetWorkArea(Rect* area);

 private:
  // The work area from before the last hide, put back by the next show.
  std::optional<std::vector<std::uint32_t>> savedWorkArea_;
};

}  // namespace desktop
