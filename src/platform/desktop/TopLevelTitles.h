#pragma once
// The titles of the desktop's top-level windows, kept up to date from X events instead of being
// read again on every look-up. The task-manager watch asks every 500 ms for the whole session;
// walking the window tree and reading every title each time cost a few dozen round trips to the
// X server per tick. Here the first look-up walks the tree once; after that a look-up reads only
// the events that arrived meanwhile (no round trip when nothing changed): a change of the window
// manager's client list or of the root's children walks the tree again (titles of windows already
// known are kept), a title change re-reads that one title. GUI thread; its own X connection, so
// the events it asks for reach no one else.
#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace desktop {

class XConnection;

class TopLevelTitles {
 public:
  TopLevelTitles();
  ~TopLevelTitles();
  TopLevelTitles(const TopLevelTitles&) = delete;
  TopLevelTitles& operator=(const TopLevelTitles&) = delete;

  // Top-level windows whose title (UTF-8) equals one of titles, in window order; empty without a
  // display.
  std::vector<xcb_window_t> Find(const std::vector<std::string>& titles);

  // Round trips this object made so far (measured by the benchmark and the tests).
  long roundTrips() const { return roundTrips_; }

 private:
  bool Connect();
  void Rescan();
  void ReadEvents();
  void Watch(xcb_window_t window);
  std::string ReadTitle(xcb_window_t window);

  std::unique_ptr<XConnection> x_;
  std::map<xcb_window_t, std::string> titles_;
  bool dirty_ = true;
  long roundTrips_ = 0;
  xcb_atom_t clientList_ = XCB_ATOM_NONE;
  xcb_atom_t netWmName_ = XCB_ATOM_NONE;
};

}  // namespace desktop
