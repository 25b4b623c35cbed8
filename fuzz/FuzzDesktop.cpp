// What other clients of the X server put where the desktop layer reads: window titles (8-bit
// properties) and the RandR monitors, as replies whose header counts may not match their length.
// The input is the reply after its 32-byte header; the header's own fields come from its start.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "platform/desktop/XReplies.h"

namespace {

// A reply as the X connection hands it over: the length field always matches the bytes there
// are; the other header fields are the input's first 32 bytes.
std::vector<uint8_t> Reply(const std::string& input) {
  std::vector<uint8_t> bytes(32, 0);
  std::memcpy(bytes.data(), input.data(), std::min<size_t>(input.size(), 32));
  if (input.size() > 32) bytes.insert(bytes.end(), input.begin() + 32, input.end());
  while ((bytes.size() - 32) % 4) bytes.push_back(0);
  const uint32_t length = static_cast<uint32_t>((bytes.size() - 32) / 4);
  std::memcpy(bytes.data() + 4, &length, 4);
  return bytes;
}

}  // namespace

TAVRO_FUZZ_TARGET(x_replies) {
  std::vector<uint8_t> bytes = Reply(input);
  const auto* property = reinterpret_cast<const xcb_get_property_reply_t*>(bytes.data());
  const std::string title = desktop::PropertyText(property);
  if (title.size() > bytes.size() - 32) std::abort();
  const auto* monitors = reinterpret_cast<const xcb_randr_get_monitors_reply_t*>(bytes.data());
  const std::vector<desktop::MonitorRecord> list = desktop::MonitorsOfReply(monitors);
  if (list.size() > (bytes.size() - 32) / sizeof(xcb_randr_monitor_info_t)) std::abort();
}
