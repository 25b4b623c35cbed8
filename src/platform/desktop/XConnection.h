#pragma once
// A connection of our own to the X server named by $DISPLAY (Qt's xcb platform keeps its own and
// is never touched), with the few property helpers the desktop services need. Not thread-safe:
// each user keeps its connection on one thread.
#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace desktop {

class XConnection {
 public:
  // Connects to $DISPLAY; null when it is unset or the server cannot be reached.
  static std::unique_ptr<XConnection> Open();
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  xcb_connection_t* conn() const { return conn_; }
  xcb_window_t root() const { return root_; }
  const std::string& display() const { return display_; }
  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }
  int screenNumber() const { return screenNumber_; }
  // Reads the root window's size again (RandR changed it); false when the server does not answer.
  bool RefreshScreenSize();
  // False once the server closed the connection or a protocol error broke it.
  bool Healthy() const;

  // Interned once per connection: atoms never change while it lives.
  xcb_atom_t Atom(const char* name);
  // Property values; empty when the property is missing or of another format.
  std::vector<uint32_t> GetCardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
  std::string GetText(xcb_window_t window, xcb_atom_t property);
  // _NET_WM_NAME (UTF-8) or else WM_NAME.
  std::string GetTitle(xcb_window_t window);
  // Both parts of WM_CLASS (instance and class).
  std::vector<std::string> GetClass(xcb_window_t window);
  std::vector<xcb_window_t> Children(xcb_window_t window);
  // Top-level client windows: _NET_CLIENT_LIST when a window manager keeps one, the root's
  // children, and the first level below those (frames of reparenting window managers).
  std::vector<xcb_window_t> TopLevelWindows();
  bool IsViewable(xcb_window_t window);
  // Geometry in root coordinates; false for a window that is gone.
  bool GetRootGeometry(xcb_window_t window, int* x, int* y, int* w, int* h);
  void Flush();
  // Round trip: every request sent so far has been processed by the server.
  void Sync();

 private:
  XConnection() = default;
  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = 0;
  int width_ = 0;
  int height_ = 0;
  int screenNumber_ = 0;
  std::string display_;
  std::map<std::string, xcb_atom_t> atoms_;
};

// The desktop services' process-wide connection (GUI thread): opened on first use and again
// after $DISPLAY changed or the connection broke; null without a reachable X display.
XConnection* SharedConnection();

}  // namespace desktop
