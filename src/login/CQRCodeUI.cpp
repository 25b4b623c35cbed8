#include "login/CQRCodeUI.h"

#include <cstdlib>

#include "common/DebugSwitches.h"
#include "common/Strings.h"
#include "platform/kit/PixelPainting.h"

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
  // A positive height means the rows are read bottom-up, and the target's y axis is mirrored for
  // it: the two cancel out, so the first buffer row is drawn on top, as built.
  bitmap_.header.biHeight = std::abs(bitmap_.header.biHeight);
  const QRect target = Target();
  common::DebugEcho(common::FormatNarrow("DoPostPaint %d,%d,%d,%d \r\n", target.left(), target.top(),
                                         target.left() + target.width(), target.top() + target.height()));
  // Drawn in this control's own coordinates, over the parent's whole area.
  const QRect local = target.translated(-GetPos().topLeft());
  kit::BgrPixels pixels{bitmap_.pixels->data(), bitmap_.Width(), bitmap_.Height(), bitmap_.Stride()};
  kit::PaintBgrPixelsOnWhite(p, QRect(0, 0, GetWidth(), GetHeight()), local, pixels);
}

}  // namespace login
