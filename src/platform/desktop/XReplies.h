#pragma once
// Reading the X replies whose contents other clients choose (a window's title, the RandR monitors
// any client may set with their names and geometry): only what the reply's own length covers is
// read. xcb checks a reply's length on the wire, but its accessors trust the counts inside it (a
// property's value length, a monitor's number of outputs), so a reply that overstates them would
// be read past its end. Any thread.
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <string>
#include <vector>

namespace desktop {

// The bytes of an 8-bit property (a title), "" for another format or none; at most what the
// reply holds. reply may be null.
std::string PropertyText(const xcb_get_property_reply_t* reply);

struct MonitorRecord {
  xcb_atom_t name = XCB_ATOM_NONE;
  int x = 0, y = 0, width = 0, height = 0;
  bool primary = false;
};

// The monitors of a get-monitors reply, as far as the reply holds whole records.
std::vector<MonitorRecord> MonitorsOfReply(const xcb_randr_get_monitors_reply_t* reply);

}  // namespace desktop
