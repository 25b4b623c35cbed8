#pragma once
// The control that shows a QR symbol in the login window. It owns its bitmap and draws it upright,
// stretched into its parent's area less one pixel on each side, over white: the parent (a white
// box with a white margin around it in the layout) gives the symbol the quiet zone a phone camera
// needs, since the bitmap itself has none. GUI thread.
#include "login/QRCodeBitmap.h"
#include "platform/kit/Controls.h"

namespace login {

class CQRCodeUI : public kit::Control {
 public:
  explicit CQRCodeUI(QRCodeBitmap bitmap);
  ~CQRCodeUI() override;

  const QRCodeBitmap& Bitmap() const { return bitmap_; }
  // Where the symbol is drawn: the parent's rectangle shrunk by one pixel, in window pixels
  // (empty without a parent).
  QRect Target() const;
  void Paint(QPainter& p) override;

 private:
  QRCodeBitmap bitmap_;
};

}  // namespace login
