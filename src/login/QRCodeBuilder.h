#pragma once
// Turns the text of a QR login into the bitmap the QR control draws: libqrencode picks the
// smallest version that fits (error-correction level L, 8-bit mode, case-sensitive); every module
// becomes 8×8 black or white pixels, with no quiet zone in the bitmap (the control's white parent
// margin provides it on screen). Encoder calls are serialised by one process-wide lock. Any thread.
#include <string>

#include "login/QRCodeBitmap.h"

namespace login {

class QRCodeBuilder {
 public:
  static constexpr int kPixelsPerModule = 8;

  // False for an empty text, a text the encoder refuses, or a failed allocation.
  static bool Build(const std::string& text, QRCodeBitmap* bitmap);
};

}  // namespace login
