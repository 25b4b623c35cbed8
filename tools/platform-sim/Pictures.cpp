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
