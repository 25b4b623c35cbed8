#pragma once
// The declared size of a picture from the server, read from its header without decoding it. The
// code and verification pictures go to an image decoder that allocates for the size the header
// declares, so a few hundred bytes could make it ask for gigabytes: such a picture is refused
// before it is stored. Only the formats whose header is read here are taken (PNG, JPEG, GIF,
// BMP); anything else could be a format whose size the decoder finds on its own (PPM, ICO, ...).
// Stateless; any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace net {

enum class PictureFormat { Unknown, Png, Jpeg, Gif, Bmp };

struct PictureHeader {
  PictureFormat format = PictureFormat::Unknown;
  uint32_t width = 0;  // pixels the decoder makes room for (a GIF: the screen or its largest frame)
  uint32_t height = 0;
};

// The largest code picture taken: a side and the area (16 MB at four bytes a pixel).
constexpr uint32_t kMaxPictureSide = 4096;
constexpr uint64_t kMaxPicturePixels = 4096ull * 1024;

// The format from the first bytes and the size from the header. False when the bytes are none of
// the four formats (format Unknown) or their header is cut off or declares no size.
bool ReadPictureHeader(std::string_view data, PictureHeader& header);

// "" when data is a picture of one of the four formats within the caps; otherwise why it is
// refused (English, for the log).
std::string PictureRefusal(std::string_view data);

}  // namespace net
