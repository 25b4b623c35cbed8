// Replies whose contents other clients choose: a title property and the RandR monitors, with
// counts in the reply that overstate what it holds (as a broken or hostile server could send).
#include "platform/desktop/XReplies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A reply buffer: the 32-byte header, then body; the length field matches the body.
std::vector<uint8_t> Reply(std::vector<uint8_t> header, const std::vector<uint8_t>& body) {
  header.resize(32, 0);
  header.insert(header.end(), body.begin(), body.end());
  while ((header.size() - 32) % 4) header.push_back(0);
  const uint32_t length = static_cast<uint32_t>((header.size() - 32) / 4);
  std::memcpy(header.data() + 4, &length, 4);
  return header;
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

TEST(XReplies, ATitleIsReadOnlyAsFarAsItsReplyHoldsIt) {
  std::vector<uint8_t> reply = Reply({1, 8}, {'T', 'i', 't', 'l', 'e'});
  Put32(reply, 16, 5);
  EXPECT_EQ(desktop::PropertyText(reinterpret_cast<const xcb_get_property_reply_t*>(reply.data())), "Title");
  Put32(reply, 16, 100000);  // the value length claims far more than there is
  EXPECT_EQ(desktop::PropertyText(reinterpret_cast<const xcb_get_property_reply_t*>(reply.data())),
            std::string("Title\0\0\0", 8));
  reply[1] = 32;  // not text
  EXPECT_EQ(desktop::PropertyText(reinterpret_cast<const xcb_get_property_reply_t*>(reply.data())), "");
  EXPECT_EQ(desktop::PropertyText(nullptr), "");
}

TEST(XReplies, MonitorsAreReadOnlyAsFarAsTheirReplyHoldsWholeRecords) {
  auto monitor = [](uint32_t name, uint16_t outputs, int16_t x, uint16_t width, bool primary) {
    xcb_randr_monitor_info_t info{};
    info.name = name;
    info.primary = primary;
    info.nOutput = outputs;
    info.x = x;
    info.width = width;
    info.height = 1080;
    std::vector<uint8_t> bytes(sizeof info);
    std::memcpy(bytes.data(), &info, sizeof info);
    bytes.resize(bytes.size() + 4u * std::min<uint16_t>(outputs, 1), 7);  // at most one output there
    return bytes;
  };
  std::vector<uint8_t> body = monitor(300, 1, 0, 1920, true);
  const std::vector<uint8_t> second = monitor(301, 1, 1920, 1280, false);
  body.insert(body.end(), second.begin(), second.end());
  const std::vector<uint8_t> lying = monitor(302, 900, 3200, 800, false);  // 900 outputs, one there
  body.insert(body.end(), lying.begin(), lying.end());
  std::vector<uint8_t> reply = Reply({1}, body);
  Put32(reply, 12, 40);  // 40 monitors claimed, three records there, the last one cut short
  const auto monitors = desktop::MonitorsOfReply(reinterpret_cast<const xcb_randr_get_monitors_reply_t*>(reply.data()));
  ASSERT_EQ(monitors.size(), 2u);
  EXPECT_EQ(monitors[0].name, 300u);
  EXPECT_TRUE(monitors[0].primary);
  EXPECT_EQ(monitors[1].x, 1920);
  EXPECT_EQ(monitors[1].width, 1280);
  EXPECT_FALSE(monitors[1].primary);
  EXPECT_TRUE(desktop::MonitorsOfReply(nullptr).empty());
}

}  // namespace
