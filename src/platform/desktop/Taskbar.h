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
// GUI thread (uses the shared connection).
#include <string>
#include <vector>

namespace desktop {

struct WorkArea {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WorkArea&) const = default;
};

// Titles or WM_CLASS names (compared without regard to case) of the panels taken as taskbar.
const std::vector<std::string>& TaskbarPanelNames();

// Hide (true) or show (false) the taskbar. When no panel is found (or there is no X display),
// writes "fun:[CTavroWebExamSystemDlg::gShowHideTaskBar],查找到的任务栏窗口Shell_TrayWnd为空"
// to errinfo.txt and returns false.
bool ShowHideTaskBar(bool hide);

// Whether every panel found is visible; false when none is found.
bool IsTaskbarVisible();
// Work area of the first desktop; false when the root has none.
bool GetWorkArea(WorkArea* area);

}  // namespace desktop
