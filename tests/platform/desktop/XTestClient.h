#pragma once
// Another X client for the desktop tests: one window on its own connection, with the properties
// the tests need, and the events it received.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <string>
#include <vector>

class XTestClient {
 public:
  XTestClient();
  ~XTestClient();
  bool ok() const { return conn_ && window_; }
  xcb_window_t window() const { return window_; }
  xcb_connection_t* conn() const { return conn_; }

  // Creates (and maps, when asked) the window at the given root rectangle.
  void CreateWindow(int x, int y, int w, int h, bool map = true);
  // Waits until the server has processed every request of this client.
  void Sync();
  void SetTitle(const std::string& utf8);
  void SetClass(const std::string& instance, const std::string& cls);
  void SetDockType();
  void AcceptDeleteWindow();
  void Focus();
  // Fills the window with a pixel value of the root visual (0xRRGGBB on a true-colour screen).
  void SetBackground(uint32_t pixel);
  // A passive grab of the key on the root window, as a window manager takes Alt+Tab; true when
  // the server granted it. Released with the connection.
  bool GrabKey(unsigned keysym, uint16_t modifiers);
  // An active grab of the whole keyboard on the window, asked again while the window is not
  // viewable yet (up to 2 s): the server's status (XCB_GRAB_STATUS_*), -1 without a reply.
  // Released with the connection.
  int GrabKeyboard();
  void SetRootCardinals(const char* property, const std::vector<uint32_t>& values);
  std::vector<uint32_t> RootCardinals(const char* property);
  bool Viewable();
  xcb_atom_t Atom(const char* name);

  // Reads the events that arrived so far.
  void Pump();
  // Keysyms of the key presses received, in order.
  const std::vector<unsigned>& keys() const { return keys_; }
  bool gotDeleteWindow() const { return gotDelete_; }

 private:
  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_window_t window_ = 0;
  xcb_key_symbols_t* symbols_ = nullptr;
  std::vector<unsigned> keys_;
  bool gotDelete_ = false;
};
