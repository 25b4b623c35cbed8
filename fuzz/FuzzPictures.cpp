// The code and verification pictures from the server: the header reader that decides whether a
// picture is stored (and so decoded) at all, against the decoder the window uses.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <cstdlib>
#include <string>

#include "FuzzTarget.h"
#include "net/PictureHeader.h"

TAVRO_FUZZ_TARGET(picture_header) {
  net::PictureHeader header;
  const bool read = net::ReadPictureHeader(input, header);
  const std::string refusal = net::PictureRefusal(input);
  if (read && (header.format == net::PictureFormat::Unknown || header.width == 0 || header.height == 0)) std::abort();
  if (!refusal.empty()) return;
  // Taken: a picture of the four formats within the caps.
  if (!read) std::abort();
  if (header.width > net::kMaxPictureSide || header.height > net::kMaxPictureSide ||
      uint64_t{header.width} * header.height > net::kMaxPicturePixels)
    std::abort();
  // The decoder never makes a picture larger than the header reader said, whether it goes by
  // the content or (as for the stored file "verify.png") tries PNG first.
  const QByteArray bytes = QByteArray::fromStdString(input);
  for (const char* format : {"", "png"}) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize declared = reader.size();
    if (declared.isValid() &&
        (uint32_t(declared.width()) > header.width || uint32_t(declared.height()) > header.height))
      std::abort();
    const QImage image = reader.read();
    if (!image.isNull() && (uint32_t(image.width()) > header.width || uint32_t(image.height()) > header.height))
      std::abort();
  }
}
