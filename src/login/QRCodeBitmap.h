#pragma once
// The device-independent bitmap of a QR symbol: a 40-byte bitmap header (24 bits per pixel,
// uncompressed, negative height = rows top-down), the pixel buffer and its size in bytes.
//
// Copies share one pixel buffer (the buffer is never duplicated); it is freed with the last copy,
// so a bitmap posted to a window that is already gone does not leak.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace login {

#pragma pack(push, 1)
struct BitmapInfoHeader {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 24;
  uint32_t biCompression = 0;  // BI_RGB
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(BitmapInfoHeader) == 40, "the bitmap header is 40 bytes");

struct QRCodeBitmap {
  BitmapInfoHeader header;
  std::shared_ptr<std::vector<uint8_t>> pixels;
  size_t size = 0;  // bytes in pixels

  int Width() const { return header.biWidth; }
  int Height() const { return header.biHeight < 0 ? -header.biHeight : header.biHeight; }
  // Bytes per pixel row: 3 bytes a pixel, rounded up to a multiple of 4.
  size_t Stride() const { return (static_cast<size_t>(header.biWidth) * 3 + 3) / 4 * 4; }
  bool Empty() const { return !pixels || pixels->empty(); }
};

}  // namespace login
