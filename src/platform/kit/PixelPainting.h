#pragma once
// Drawing a raw pixel buffer from a custom control's Paint without Qt in the control's own code:
// device-independent bitmaps (24 bits a pixel, blue-green-red, rows of `stride` bytes, first row
// on top) stretched into a rectangle without smoothing, so every source pixel stays a sharp block.
// GUI thread, inside a Paint call.
#include <QRect>
#include <cstddef>
#include <cstdint>

class QPainter;

namespace kit {

struct BgrPixels {
  const uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  size_t stride = 0;  // bytes per row
};

// Fills background with white, then draws the pixels stretched into target (both in the painter's
// coordinates). Nothing is drawn for an empty buffer.
void PaintBgrPixelsOnWhite(QPainter& painter, const QRect& background, const QRect& target, const BgrPixels& pixels);

}  // namespace kit
