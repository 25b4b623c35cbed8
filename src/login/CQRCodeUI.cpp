#include "login/CQRCodeUI.h"

#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "common/DebugSwitches.h"
#include "common/Strings.h"

namespace login {

CQRCodeUI::CQRCodeUI(QRCodeBitmap bitmap) : kit::Control(L"QRCodeUI"), bitmap_(std::move(bitmap)) {}

// The bitmap's buffer goes with the last copy of it.
CQRCodeUI::~CQRCodeUI() = default;

QRect CQRCodeUI::Target() const {
  kit::Container* parent = GetParent();
  if (!parent) return QRect();
  return parent->GetPos().adjusted(1, 1, -1, -1);
}

void CQRCodeUI::Paint(QPainter& p) {
  kit::Container* parent = GetParent();
  if (!parent || !IsVisible() || !parent->IsVisible()) return;
  if (bitmap_.Empty()) {
    // Nothing to draw with (the counterpart of a missing drawing handle).
    common::DebugEcho("DrawDibDraw Init Error!\r\n");
    return;
  }
  // A positive height means the rows are read bottom-up; the mirrored mapping below turns them
  // upright again, so the first buffer row ends up on top, as built.
  bitmap_.header.biHeight = std::abs(bitmap_.header.biHeight);
  const QRect target = Target();
  common::DebugEcho(common::FormatNarrow("DoPostPaint %d,%d,%d,%d \r\n", target.left(), target.top(),
                                         target.left() + target.width(), target.top() + target.height()));
  const QRect local = target.translated(-GetPos().topLeft());
  p.fillRect(QRect(0, 0, GetWidth(), GetHeight()), Qt::white);
  QImage image(bitmap_.pixels->data(), bitmap_.Width(), bitmap_.Height(), static_cast<qsizetype>(bitmap_.Stride()),
               QImage::Format_BGR888);
  // Bottom-up picture in a y-mirrored target: upright on screen.
  QImage bottomUp = image.mirrored(false, true);
  p.save();
  p.translate(0, local.top() + local.top() + local.height());
  p.scale(1, -1);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(local, bottomUp);
  p.restore();
}

}  // namespace login
