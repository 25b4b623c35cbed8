/*
 * Each reader limits what a reply claims to a byte budget that ExtraBytes computes from the length
 * field, which counts 4-byte units. Both test for null first, because ExtraBytes dereferences its
 * argument. The results are copies, so they stay valid after the reply is freed.
 */
#include "platform/desktop/XReplies.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace desktop {
namespace {

// The bytes after the fixed 32-byte header that the reply's length field gives.
size_t ExtraBytes(const void* reply) {
  const auto* generic = static_cast<const xcb_generic_reply_t*>(reply);
  return static_cast<size_t>(generic->length) * 4;
}

}  // namespace

std::string PropertyText(const xcb_get_property_reply_t* reply) {
  if (!reply || reply->format != 8) return std::string();
  const size_t length = std::min<size_t>(reply->value_len, ExtraBytes(reply));
  return std::string(reinterpret_cast<const char*>(reply + 1), length);  // the value follows the header
}

std::vector<MonitorRecord> MonitorsOfReply(const xcb_randr_get_monitors_reply_t* reply) {
  std::vector<MonitorRecord> monitors;
  if (!reply) return monitors;
  const auto* at = reinterpret_cast<const uint8_t*>(reply + 1);
  size_t left = ExtraBytes(reply);
  for (uint32_t i = 0; i < reply->nMonitors; ++i) {
    if (left < sizeof(xcb_randr_monitor_info_t)) break;
    xcb_randr_monitor_info_t info;
    std::memcpy(&info, at, sizeof info);
    // The output ids trail the fixed part: 2 outputs make 24 + 8 = 32 bytes. Stepping by less
    // would read the next record from the middle of this one.
    const size_t record = sizeof info + static_cast<size_t>(info.nOutput) * sizeof(xcb_randr_output_t);
    if (left < record) break;
    monitors.push_back(MonitorRecord{info.name, info.x, info.y, info.width, info.height, info.primary != 0});
    at += record;
    left -= record;
  }
  return monitors;
}

}  // namespace desktop
