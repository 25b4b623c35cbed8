#include "XTestClient.h"

#include <cstdlib>
#include <cstring>
#include <chrono>
#include <thread>

XTestClient::XTestClient() {
  int screen = 0;
  conn_ = xcb_connect(nullptr, &screen);
  if (xcb_connection_has_error(conn_)) {
    xcb_disconnect(conn_);
    conn_ = nullptr;
    return;
  }
  root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
  symbols_ = xcb_key_symbols_alloc(conn_);
}

XTestClient::~XTestClient() {
  if (symbols_) xcb_key_symbols_free(symbols_);
  if (conn_) xcb_disconnect(conn_);
}

xcb_atom_t XTestClient::Atom(const char* name) {
  auto* r = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, std::strlen(name), name), nullptr);
  xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

// A round trip: the server has processed everything this client sent, so another connection that
// looks next sees it (a flush only sends, and the server serves clients in any order).
void XTestClient::Sync() { std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

void XTestClient::CreateWindow(int x, int y, int w, int h, bool map) {
  window_ = xcb_generate_id(conn_);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
  uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, root_, x, y, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  if (map) xcb_map_window(conn_, window_);
  std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

void XTestClient::SetTitle(const std::string& utf8) {
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 8, utf8.size(),
                      utf8.data());
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, utf8.size(),
                      utf8.data());
  Sync();
}

void XTestClient::SetClass(const std::string& instance, const std::string& cls) {
  std::string value = instance + '\0' + cls + '\0';
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, value.size(),
                      value.data());
  Sync();
}

void XTestClient::SetDockType() {
  xcb_atom_t dock = Atom("_NET_WM_WINDOW_TYPE_DOCK");
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
  Sync();
}

void XTestClient::AcceptDeleteWindow() {
  xcb_atom_t del = Atom("WM_DELETE_WINDOW");
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, Atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, 1, &del);
  Sync();
}

void XTestClient::Focus() {
  xcb_set_input_focus(conn_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
  std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

void XTestClient::SetBackground(uint32_t pixel) {
  xcb_change_window_attributes(conn_, window_, XCB_CW_BACK_PIXEL, &pixel);
  xcb_clear_area(conn_, 0, window_, 0, 0, 0, 0);
  Sync();
}

bool XTestClient::GrabKey(unsigned keysym, uint16_t modifiers) {
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
  bool granted = codes && codes[0];
  for (xcb_keycode_t* p = codes; p && *p != XCB_NO_SYMBOL; ++p) {
    xcb_generic_error_t* error = xcb_request_check(
        conn_, xcb_grab_key_checked(conn_, 1, root_, modifiers, *p, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    granted = granted && !error;
    std::free(error);
  }
  std::free(codes);
  return granted;
}

int XTestClient::GrabKeyboard() {
  int status = -1;
  for (int attempt = 0; attempt < 200; ++attempt) {
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        conn_, xcb_grab_keyboard(conn_, 1, window_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    status = reply ? reply->status : -1;
    std::free(reply);
    if (status != XCB_GRAB_STATUS_NOT_VIEWABLE) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status;
}

void XTestClient::SetRootCardinals(const char* property, const std::vector<uint32_t>& values) {
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, root_, Atom(property), XCB_ATOM_CARDINAL, 32, values.size(),
                      values.data());
  std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

std::vector<uint32_t> XTestClient::RootCardinals(const char* property) {
  std::vector<uint32_t> values;
  auto* r = xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, root_, Atom(property), XCB_ATOM_CARDINAL, 0, 1024),
                                   nullptr);
  if (r && r->format == 32) {
    auto* data = static_cast<uint32_t*>(xcb_get_property_value(r));
    values.assign(data, data + xcb_get_property_value_length(r) / 4);
  }
  std::free(r);
  return values;
}

bool XTestClient::Viewable() {
  auto* r = xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, window_), nullptr);
  bool v = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(r);
  return v;
}

void XTestClient::Pump() {
  xcb_atom_t del = Atom("WM_DELETE_WINDOW");
  while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
    uint8_t type = e->response_type & 0x7f;
    if (type == XCB_KEY_PRESS) {
      auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
      keys_.push_back(xcb_key_symbols_get_keysym(symbols_, k->detail, 0));
    } else if (type == XCB_CLIENT_MESSAGE) {
      auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
      if (m->data.data32[0] == del) gotDelete_ = true;
    }
    std::free(e);
  }
}
