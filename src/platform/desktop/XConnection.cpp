/*
 * Opens an X connection and turns xcb's request and reply pairs into plain values. Each query
 * sends its request, blocks for the reply, copies out what it needs and frees the reply, which xcb
 * allocates with malloc. A missing reply, from a window already gone or a broken connection,
 * becomes an empty, false or null result. Title, class and window-list lookups build on the
 * property readers, which take their atoms from a per-connection cache. SharedConnection keeps one
 * such connection and replaces it when it no longer fits.
 */
#include "platform/desktop/XConnection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace desktop {

std::unique_ptr<XConnection> XConnection::Open() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return nullptr;
  int screenNumber = 0;
  xcb_connection_t* conn = xcb_connect(display, &screenNumber);
  if (!conn || xcb_connection_has_error(conn)) {
    // xcb_connect reports failure through an error state on the object it returns, and that object
    // still has to be released with xcb_disconnect.
    if (conn) xcb_disconnect(conn);
    return nullptr;
  }
  const xcb_setup_t* setup = xcb_get_setup(conn);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  // The setup lists the screens in order, so the preferred one is reached by stepping: ":0.1"
  // gives screenNumber 1 and one step.
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem || !it.data) {
    xcb_disconnect(conn);
    return nullptr;
  }
  std::unique_ptr<XConnection> x(new XConnection);
  x->conn_ = conn;
  x->root_ = it.data->root;
  x->width_ = it.data->width_in_pixels;
  x->height_ = it.data->height_in_pixels;
  x->screenNumber_ = screenNumber;
  x->display_ = display;
  return x;
}

bool XConnection::RefreshScreenSize() {
  // The setup data is a snapshot from connection time, so the current size has to be asked of the
  // server. Without a reply the old size stays.
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, root_), nullptr);
  if (!g) return false;
  width_ = g->width;
  height_ = g->height;
  std::free(g);
  return true;
}

XConnection::~XConnection() {
  if (conn_) xcb_disconnect(conn_);
}

bool XConnection::Healthy() const { return conn_ && !xcb_connection_has_error(conn_); }

xcb_atom_t XConnection::Atom(const char* name) {
  auto known = atoms_.find(name);
  if (known != atoms_.end()) return known->second;
  // The 0 (only_if_exists) makes the server create an unknown name, so a successful reply holds a
  // usable atom.
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  if (!reply) return XCB_ATOM_NONE;  // not kept: the connection is failing
  xcb_atom_t atom = reply->atom;
  std::free(reply);
  atoms_.emplace(name, atom);
  return atom;
}

std::vector<uint32_t> XConnection::GetCardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
  std::vector<uint32_t> values;
  // The length limit counts 32-bit units: at most 4096 values are read, and a longer list is cut
  // there.
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, window, property, type, 0, 4096), nullptr);
  if (!reply) return values;
  if (reply->format == 32) {
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    // The value length is in bytes: 12 bytes give 3 values.
    int count = xcb_get_property_value_length(reply) / 4;
    values.assign(data, data + count);
  }
  std::free(reply);
  return values;
}

std::string XConnection::GetText(xcb_window_t window, xcb_atom_t property) {
  std::string text;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      conn_, xcb_get_property(conn_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
  if (!reply) return text;
  if (reply->format == 8) {
    text.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
  }
  std::free(reply);
  return text;
}

std::string XConnection::GetTitle(xcb_window_t window) {
  std::string title = GetText(window, Atom("_NET_WM_NAME"));
  if (title.empty()) title = GetText(window, XCB_ATOM_WM_NAME);
  return title;
}

std::vector<std::string> XConnection::GetClass(xcb_window_t window) {
  std::vector<std::string> parts;
  // WM_CLASS holds null-terminated strings back to back: "xterm\0XTerm\0" yields "xterm" from 0 to
  // 5, then "XTerm" from 6 to 11. Empty parts are dropped, so a lone entry may be either the
  // instance or the class.
  std::string raw = GetText(window, XCB_ATOM_WM_CLASS);
  size_t start = 0;
  while (start < raw.size()) {
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    if (end > start) parts.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::vector<xcb_window_t> XConnection::Children(xcb_window_t window) {
  std::vector<xcb_window_t> children;
  xcb_query_tree_reply_t* reply = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, window), nullptr);
  if (!reply) return children;
  const xcb_window_t* data = xcb_query_tree_children(reply);
  children.assign(data, data + xcb_query_tree_children_length(reply));
  std::free(reply);
  return children;
}

std::vector<xcb_window_t> XConnection::TopLevelWindows() {
  std::vector<xcb_window_t> windows = GetCardinals(root_, Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
  const std::vector<xcb_window_t> children = Children(root_);
  // The children of every child in one round trip: all requests go out before the first reply is
  // awaited (a desktop has dozens of them, and this runs on the GUI thread).
  std::vector<xcb_query_tree_cookie_t> cookies;
  cookies.reserve(children.size());
  for (xcb_window_t child : children) cookies.push_back(xcb_query_tree(conn_, child));
  for (size_t i = 0; i < children.size(); ++i) {
    windows.push_back(children[i]);
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(conn_, cookies[i], nullptr);
    // The child vanished after the root was listed; its id stays in the result, so callers must
    // expect ids of dead windows.
    if (!reply) continue;
    const xcb_window_t* data = xcb_query_tree_children(reply);
    windows.insert(windows.end(), data, data + xcb_query_tree_children_length(reply));
    std::free(reply);
  }
  // A managed client can appear both in the client list and below its frame. Sorting makes
  // duplicates adjacent for unique, and gives up any stacking order.
  std::sort(windows.begin(), windows.end());
  windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
  return windows;
}

bool XConnection::IsViewable(xcb_window_t window) {
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, window), nullptr);
  if (!reply) return false;
  // Viewable also requires every ancestor to be mapped, so a mapped window inside an unmapped
  // frame counts as false.
  bool viewable = reply->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(reply);
  return viewable;
}

bool XConnection::GetRootGeometry(xcb_window_t window, int* x, int* y, int* w, int* h) {
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr);
  if (!geometry) return false;
  *w = geometry->width;
  *h = geometry->height;
  std::free(geometry);
  // Geometry positions are relative to the parent, which may be a frame, so the window's own
  // origin is translated to the root instead.
  xcb_translate_coordinates_reply_t* pos =
      xcb_translate_coordinates_reply(conn_, xcb_translate_coordinates(conn_, window, root_, 0, 0), nullptr);
  if (!pos) return false;
  *x = pos->dst_x;
  *y = pos->dst_y;
  std::free(pos);
  return true;
}

void XConnection::Flush() { xcb_flush(conn_); }

// The server handles one connection's requests in order, so any reply proves the earlier ones are
// done; the focus itself is discarded.
void XConnection::Sync() { std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

XConnection* SharedConnection() {
  static std::unique_ptr<XConnection> shared;
  const char* display = std::getenv("DISPLAY");
  // A reset destroys the old connection and its atoms, so callers should fetch the pointer anew
  // rather than keep it. A failed open leaves null, and the next call tries again.
  if (shared && (!shared->Healthy() || !display || shared->display() != display)) shared.reset();
  if (!shared) shared = XConnection::Open();
  return shared.get();
}

}  // namespace desktop
