#include "platform/desktop/TopLevelWindows.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>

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

bool AskWindowToClose(WindowId window) {
  XConnection* x = SharedConnection();
  if (!x) return false;
  xcb_client_message_event_t message;
  std::memset(&message, 0, sizeof message);
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = x->Atom("WM_PROTOCOLS");
  message.data.data32[0] = x->Atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(x->conn(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&message));
  x->Flush();
  return x->Healthy();
}

bool KeepWindowOnTop(WindowId window) {
  XConnection* x = SharedConnection();
  if (!x) return false;
  xcb_client_message_event_t message;
  std::memset(&message, 0, sizeof message);
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = x->Atom("_NET_WM_STATE");
  message.data.data32[0] = 1;  // add
  message.data.data32[1] = x->Atom("_NET_WM_STATE_ABOVE");
  message.data.data32[3] = 2;  // a pager-like source: the user's own wish
  xcb_send_event(x->conn(), 0, x->root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
  xcb_configure_window(x->conn(), window, XCB_CONFIG_WINDOW_STACK_MODE, above);
  x->Flush();
  return x->Healthy();
}

}  // namespace desktop
