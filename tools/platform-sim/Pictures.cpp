// Pictures drawn with QImage/QPainter. Digits are drawn as seven segments so that no font (and no
// GUI application object) is needed.
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "Routes.h"

namespace sim {
namespace {

// Segments a..g of 0-9 (bit 0 = a, top, clockwise, g = middle).
constexpr unsigned char kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void DrawDigit(QPainter& p, int x, int y, int w, int h, int digit) {
  const int t = 4;
  QRect seg[7] = {
      QRect(x + t, y, w - 2 * t, t),                 // a
      QRect(x + w - t, y + t, t, h / 2 - t),         // b
      QRect(x + w - t, y + h / 2, t, h / 2 - t),     // c
      QRect(x + t, y + h - t, w - 2 * t, t),         // d
      QRect(x, y + h / 2, t, h / 2 - t),             // e
      QRect(x, y + t, t, h / 2 - t),                 // f
      QRect(x + t, y + h / 2 - t / 2, w - 2 * t, t)  // g
  };
  for (int i = 0; i < 7; ++i) {
    if (kSegments[digit] & (1 << i)) p.fillRect(seg[i], QColor(30, 60, 160));
  }
}

std::string ToPng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

std::string CodePicturePng(const std::string& digits) {
  QImage image(100, 40, QImage::Format_RGB32);
  image.fill(QColor(235, 240, 245));
  QPainter p(&image);
  for (int i = 0; i < 12; ++i) p.fillRect((i * 37) % 100, (i * 13) % 40, 2, 2, QColor(150, 150, 150));
  int x = 8;
  for (char c : digits) {
    if (c >= '0' && c <= '9') DrawDigit(p, x, 6, 16, 28, c - '0');
    x += 22;
  }
  p.end();
  return ToPng(image);
}

std::string PortraitPng(int seed) {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(QColor(80 + seed % 100, 120, 180));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(240, 210, 180));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPoint(32, 24), 12, 14);
  p.drawEllipse(QPoint(32, 64), 24, 20);
  p.end();
  return ToPng(image);
}

}  // namespace sim

namespace sim {
namespace {

std::string Be(uint64_t v, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
std::string Le(uint64_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string PngChunk(const std::string& type, const std::string& data) {
  return Be(data.size(), 4) + type + data + Be(Crc32(type + data), 4);
}

}  // namespace

std::string DeclaredSizePicture(const std::string& format, int64_t width, int64_t height) {
  if (format == "png")
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           PngChunk("IHDR", Be(width, 4) + Be(height, 4) + std::string("\x08\x02\x00\x00\x00", 5)) +
           PngChunk("IEND", "");
  if (format == "jpeg")
    return std::string("\xFF\xD8\xFF\xE0", 4) + Be(16, 2) + std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14) +
           std::string("\xFF\xC0", 2) + Be(11, 2) + '\x08' + Be(height, 2) + Be(width, 2) +
           std::string("\x01\x01\x11\x00", 4) + std::string("\xFF\xD9", 2);
  if (format == "gif")
    return "GIF89a" + Le(width, 2) + Le(height, 2) + std::string("\0\0\0", 3) + ',' + Le(0, 4) + Le(width, 2) +
           Le(height, 2) + std::string("\0\x02\x00;", 4);
  // bmp: file header, then the 40-byte information header of a 24-bit picture.
  return "BM" + Le(54, 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) + Le(width, 4) + Le(height, 4) + Le(1, 2) + Le(24, 2) +
         std::string(24, '\0');
}

}  // namespace sim
