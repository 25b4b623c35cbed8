#include "net/PictureHeader.h"

#include <algorithm>

#include "common/Strings.h"

namespace net {
namespace {

uint32_t Be16(std::string_view d, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(d[at]) << 8 | static_cast<unsigned char>(d[at + 1]));
}
uint32_t Be32(std::string_view d, size_t at) { return Be16(d, at) << 16 | Be16(d, at + 2); }
uint32_t Le16(std::string_view d, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(d[at + 1]) << 8 | static_cast<unsigned char>(d[at]));
}
uint32_t Le32(std::string_view d, size_t at) { return Le16(d, at + 2) << 16 | Le16(d, at); }
unsigned Byte(std::string_view d, size_t at) { return static_cast<unsigned char>(d[at]); }

bool Png(std::string_view d, PictureHeader& h) {
  // Signature, then the first chunk must be IHDR: length, type, width, height.
  if (d.size() < 24 || d.substr(12, 4) != "IHDR") return false;
  h.width = Be32(d, 16);
  h.height = Be32(d, 20);
  return h.width != 0 && h.height != 0 && h.width <= 0x7FFFFFFF && h.height <= 0x7FFFFFFF;
}

bool Jpeg(std::string_view d, PictureHeader& h) {
  size_t i = 2;
  while (i < d.size()) {
    if (Byte(d, i) != 0xFF) return false;
    while (i < d.size() && Byte(d, i) == 0xFF) ++i;  // fill bytes
    if (i >= d.size()) return false;
    const unsigned marker = Byte(d, i++);
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;    // no length
    if (marker == 0xD9 || marker == 0xDA || marker == 0x00) return false;  // image data before any frame
    if (i + 2 > d.size()) return false;
    const uint32_t length = Be16(d, i);
    if (length < 2) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // Length, precision, height, width.
      if (length < 7 || i + 7 > d.size()) return false;
      h.height = Be16(d, i + 3);
      h.width = Be16(d, i + 5);
      return h.width != 0 && h.height != 0;  // a height of 0 would come after the scan
    }
    i += length;
  }
  return false;
}

// Skips the data sub-blocks starting at i; false when they run past the end.
bool SkipSubBlocks(std::string_view d, size_t& i) {
  while (i < d.size()) {
    const size_t n = Byte(d, i);
    i += 1 + n;
    if (n == 0) return true;
  }
  return false;
}

bool Gif(std::string_view d, PictureHeader& h) {
  if (d.size() < 13) return false;
  h.width = Le16(d, 6);
  h.height = Le16(d, 8);
  const unsigned flags = Byte(d, 10);
  size_t i = 13 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0);
  // Every frame the decoder will meet, as far as the bytes go: a frame reaching past the screen
  // (or a screen of 0 × 0) makes the decoder's picture that large.
  while (i < d.size()) {
    const unsigned block = Byte(d, i);
    if (block == 0x21) {
      i += 2;
      if (!SkipSubBlocks(d, i)) break;
    } else if (block == 0x2C) {
      if (i + 10 > d.size()) break;
      h.width = std::max(h.width, Le16(d, i + 1) + Le16(d, i + 5));
      h.height = std::max(h.height, Le16(d, i + 3) + Le16(d, i + 7));
      const unsigned local = Byte(d, i + 9);
      i += 10 + ((local & 0x80) ? 3u << ((local & 7) + 1) : 0) + 1;
      if (!SkipSubBlocks(d, i)) break;
    } else {
      break;  // the trailer, or bytes the decoder stops at
    }
  }
  return h.width != 0 && h.height != 0;
}

bool Bmp(std::string_view d, PictureHeader& h) {
  if (d.size() < 18) return false;
  const uint32_t infoSize = Le32(d, 14);
  if (infoSize == 12) {  // the oldest header: 16-bit sizes
    if (d.size() < 22) return false;
    h.width = Le16(d, 18);
    h.height = Le16(d, 20);
  } else if (infoSize >= 16 && infoSize <= 0x10000) {
    if (d.size() < 26) return false;
    const int64_t width = static_cast<int32_t>(Le32(d, 18));
    int64_t height = static_cast<int32_t>(Le32(d, 22));
    if (height < 0) height = -height;  // top-down rows
    if (width <= 0 || height > 0x7FFFFFFF) return false;
    h.width = static_cast<uint32_t>(width);
    h.height = static_cast<uint32_t>(height);
  } else {
    return false;
  }
  return h.width != 0 && h.height != 0;
}

const char* Name(PictureFormat f) {
  switch (f) {
    case PictureFormat::Png:
      return "PNG";
    case PictureFormat::Jpeg:
      return "JPEG";
    case PictureFormat::Gif:
      return "GIF";
    case PictureFormat::Bmp:
      return "BMP";
    case PictureFormat::Unknown:
      break;
  }
  return "unknown";
}

}  // namespace

bool ReadPictureHeader(std::string_view data, PictureHeader& header) {
  header = PictureHeader();
  if (data.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
    header.format = PictureFormat::Png;
    return Png(data, header);
  }
  if (data.substr(0, 3) == "\xFF\xD8\xFF") {
    header.format = PictureFormat::Jpeg;
    return Jpeg(data, header);
  }
  if (data.substr(0, 6) == "GIF87a" || data.substr(0, 6) == "GIF89a") {
    header.format = PictureFormat::Gif;
    return Gif(data, header);
  }
  if (data.substr(0, 2) == "BM") {
    header.format = PictureFormat::Bmp;
    return Bmp(data, header);
  }
  return false;
}

std::string PictureRefusal(std::string_view data) {
  PictureHeader h;
  if (!ReadPictureHeader(data, h)) {
    if (h.format == PictureFormat::Unknown) return "not a PNG, JPEG, GIF or BMP picture";
    return common::FormatNarrow("its %s header is cut off or declares no size", Name(h.format));
  }
  if (h.width > kMaxPictureSide || h.height > kMaxPictureSide ||
      static_cast<uint64_t>(h.width) * h.height > kMaxPicturePixels)
    return common::FormatNarrow("the %s picture declares %u x %u px, more than %u px a side or %llu px", Name(h.format),
                                h.width, h.height, kMaxPictureSide, static_cast<unsigned long long>(kMaxPicturePixels));
  return std::string();
}

}  // namespace net
