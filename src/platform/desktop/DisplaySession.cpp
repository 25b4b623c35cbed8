#include "platform/desktop/DisplaySession.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/desktop/Screens.h"
#include "platform/desktop/XConnection.h"

namespace desktop {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool HasExtension(xcb_connection_t* c, const char* name) {
  xcb_query_extension_reply_t* reply =
      xcb_query_extension_reply(c, xcb_query_extension(c, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  bool present = reply && reply->present;
  std::free(reply);
  return present;
}

}  // namespace

DisplaySession DetectDisplaySession(XConnection* x) {
  DisplaySession s;
  const std::string type = Env("XDG_SESSION_TYPE");
  const std::string wayland = Env("WAYLAND_DISPLAY");
  if (type == "wayland") {
    s.evidence = "XDG_SESSION_TYPE=wayland";
  } else if (!wayland.empty()) {
    s.evidence = "WAYLAND_DISPLAY=" + wayland;
  } else if (x && x->Healthy()) {
    if (HasExtension(x->conn(), "XWAYLAND")) {
      s.evidence = "XWAYLAND extension";
    } else {
      for (const Monitor& m : MonitorsOf(x)) {
        if (m.name.rfind("XWAYLAND", 0) == 0) {
          s.evidence = "monitor " + m.name;
          break;
        }
      }
    }
  }
  s.wayland = !s.evidence.empty();
  return s;
}

std::string WindowManagerName(XConnection& x) {
  const xcb_atom_t check = x.Atom("_NET_SUPPORTING_WM_CHECK");
  std::vector<uint32_t> window = x.GetCardinals(x.root(), check, XCB_ATOM_WINDOW);
  if (window.empty() || window[0] == 0) return "";
  // A stale property of a manager that is gone names a window that is gone too.
  std::vector<uint32_t> self = x.GetCardinals(window[0], check, XCB_ATOM_WINDOW);
  if (self.empty() || self[0] != window[0]) return "";
  std::string name = x.GetTitle(window[0]);
  return name.empty() ? "unnamed" : name;
}

DisplaySession DetectDisplaySession() {
  std::unique_ptr<XConnection> x = XConnection::Open();
  return DetectDisplaySession(x.get());
}

}  // namespace desktop
