#include "platform/kit/PixelPainting.h"

#include <QImage>
#include <QPainter>

namespace kit {

void PaintBgrPixelsOnWhite(QPainter& painter, const QRect& background, const QRect& target, const BgrPixels& pixels) {
  painter.fillRect(background, Qt::white);
  if (!pixels.data || pixels.width <= 0 || pixels.height <= 0) return;
  QImage image(pixels.data, pixels.width, pixels.height, static_cast<qsizetype>(pixels.stride), QImage::Format_BGR888);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(target, image);
  painter.restore();
}

}  // namespace kit
