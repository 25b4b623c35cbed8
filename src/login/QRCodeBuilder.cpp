/*
 * Encodes a text with libqrencode, then paints each dark module as a black square into a white
 * 24-bit buffer; the caller's bitmap is replaced only on success.
 */
#include "login/QRCodeBuilder.h"

#include <qrencode.h>

#include <cstring>
#include <mutex>
#include <new>

namespace login {
namespace {
std::mutex& EncoderLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

bool QRCodeBuilder::Build(const std::string& text, QRCodeBitmap* bitmap) {
  if (text.empty() || !bitmap) return false;
  QRcode* symbol = nullptr;
  {
    std::lock_guard<std::mutex> lock(EncoderLock());
    symbol = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
  }
  if (!symbol) return false;
  const int modules = symbol->width;
  const int side = modules * kPixelsPerModule;

  QRCodeBitmap out;
  out.header.biWidth = side;
  out.header.biHeight = -side;  // top-down
  // A symbol of 21 modules gives 168 pixels a side, 504 bytes a row (already a multiple of 4) and
  // 84,672 bytes in all.
  const size_t stride = out.Stride();
  try {
    out.pixels = std::make_shared<std::vector<uint8_t>>(stride * static_cast<size_t>(side), 0xFF);
  } catch (const std::bad_alloc&) {
    QRcode_free(symbol);
    return false;
  }
  out.size = out.pixels->size();
  uint8_t* data = out.pixels->data();
  for (int y = 0; y < modules; ++y) {
    for (int x = 0; x < modules; ++x) {
      // Only bit 0 of a libqrencode module byte tells dark from light; the higher bits describe
      // the module's role.
      if ((symbol->data[y * modules + x] & 1) == 0) continue;  // light module
      for (int row = y * kPixelsPerModule; row < (y + 1) * kPixelsPerModule; ++row)
        std::memset(data + row * stride + static_cast<size_t>(x) * 3 * kPixelsPerModule, 0, 3 * kPixelsPerModule);
    }
  }
  QRcode_free(symbol);
  *bitmap = std::move(out);
  return true;
}

}  // namespace login
