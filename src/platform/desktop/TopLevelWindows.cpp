#include "platform/desktop/TopLevelWindows.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "platform/desktop/TopLevelTitles.h"
#include "platform/desktop/XConnection.h"

namespace desktop {

std::vector<WindowId> FindTopLevelWindowsByTitle(const std::vector<std::string>& titles) {
  static TopLevelTitles index;  // GUI thread, for the whole run
  std::vector<xcb_window_t> windows = index.Find(titles);
  return std::vector<WindowId>(windows.begin(), windows.end());
}

bool LowerAndHideWindow(WindowId window) {
  XConnection* x = SharedConnection();
  if (!x) return false;
  const uint32_t below[] = {XCB_STACK_MODE_BELOW};
  xcb_configure_window(x->conn(), window, XCB_CONFIG_WINDOW_STACK_MODE, below);
  xcb_unmap_window(x->conn(), window);
  x->Flush();
  return x->Healthy();
}

namespace {

// A 32-bit client message about window, sent to target with the given event mask.
void SendClientMessage(XConnection* x, xcb_window_t target, uint32_t mask, WindowId window, xcb_atom_t type,
                       std::initializer_list<uint32_t> data) {
  xcb_client_message_event_t message;
  std::memset(&message, 0, sizeof message);
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = type;
  size_t i = 0;
  for (uint32_t v : data) message.data.data32[i++] = v;
  xcb_send_event(x->conn(), 0, target, mask, reinterpret_cast<const char*>(&message));
}

}  // namespace

bool AskWindowToClose(WindowId window) {
  XConnection* x = SharedConnection();
  if (!x) return false;
  SendClientMessage(x, window, XCB_EVENT_MASK_NO_EVENT, window, x->Atom("WM_PROTOCOLS"),
                    {x->Atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME});
  x->Flush();
  return x->Healthy();
}

bool KeepWindowOnTop(WindowId window) {
  XConnection* x = SharedConnection();
  if (!x) return false;
  // add, above, no second state, source 2 (a pager-like source: the user's own wish)
  SendClientMessage(x, x->root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, window,
                    x->Atom("_NET_WM_STATE"), {1, x->Atom("_NET_WM_STATE_ABOVE"), 0, 2});
  const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
  xcb_configure_window(x->conn(), window, XCB_CONFIG_WINDOW_STACK_MODE, above);
  x->Flush();
  return x->Healthy();
}

}  // namespace desktop
