#pragma once
// Which kind of desktop session the program runs in. In a Wayland session the program is only a
// client of XWayland: its X grabs reach other XWayland clients and nothing else, and the
// compositor's own shortcuts (Super, Alt+Tab, the overview, screenshots) all keep working, so the
// exam cannot be locked there whatever the X server grants.
//
// A session counts as Wayland when any of these says so (the first one found is the evidence):
//   XDG_SESSION_TYPE=wayland            what the login manager set for the session
//   WAYLAND_DISPLAY set                  a compositor is there for clients to reach
//   the X server is XWayland             its XWAYLAND extension, or RandR monitors named XWAYLAND…
// The environment alone can be changed by whoever starts the program; the X server's own answer
// cannot, so both are asked.
#include <string>

namespace desktop {

class XConnection;

struct DisplaySession {
  bool wayland = false;
  // What told it apart, for the log ("XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0",
  // "XWAYLAND extension", "monitor XWAYLAND0"); empty for an X11 session.
  std::string evidence;
};

// The environment, then the X server of x (when given). Any thread that owns x.
DisplaySession DetectDisplaySession(XConnection* x);
// The same with a connection of its own to $DISPLAY (none: the environment only). Any thread.
DisplaySession DetectDisplaySession();

// The window manager that runs on the display: the _NET_WM_NAME of its EWMH check window (the
// root's _NET_SUPPORTING_WM_CHECK, naming itself; "unnamed" without a name), "" when none runs.
// Any thread that owns x.
std::string WindowManagerName(XConnection& x);

}  // namespace desktop
