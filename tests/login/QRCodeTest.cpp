// The QR bitmap builder and the QR control: sizes and header of the bitmap, its orientation, and
// a standard QR reader (zbarimg) reading the symbol back from the bitmap and from the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <cstdio>

#include "login/CQRCodeUI.h"
#include "login/QRCodeBuilder.h"
#include "platform/kit/SkinWindow.h"
#include "support/TestSupport.h"

namespace {

using login::QRCodeBitmap;
using login::QRCodeBuilder;

// What zbarimg reads from the picture ("" when it finds no symbol).
std::string ReadWithZbar(const std::string& png) {
  std::string command = "zbarimg --raw -q '" + png + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string out;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

QImage ToImage(const QRCodeBitmap& b) {
  QImage image(b.pixels->data(), b.Width(), b.Height(), static_cast<qsizetype>(b.Stride()), QImage::Format_BGR888);
  return image.copy();
}

struct SizeCase {
  std::string text;
  int modules;
  size_t stride;
};

TEST(QRCodeBuilderTest, BitmapSizeHeaderAndStrideFollowTheSymbolWidth) {
  const SizeCase cases[] = {
      {"hello", 21, 504},                 // version 1
      {"https://x.cn/q?id=12", 25, 600},  // 20 bytes: version 2
      {std::string(53, 'a'), 29, 696},    // version 3 (stride already a multiple of 4)
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.text);
    QRCodeBitmap b;
    ASSERT_TRUE(QRCodeBuilder::Build(c.text, &b));
    const int side = 8 * c.modules;
    EXPECT_EQ(b.header.biSize, 40u);
    EXPECT_EQ(b.header.biWidth, side);
    EXPECT_EQ(b.header.biHeight, -side);
    EXPECT_EQ(b.header.biPlanes, 1);
    EXPECT_EQ(b.header.biBitCount, 24);
    EXPECT_EQ(b.header.biCompression, 0u);
    EXPECT_EQ(b.header.biSizeImage + b.header.biXPelsPerMeter + b.header.biYPelsPerMeter + b.header.biClrUsed +
                  b.header.biClrImportant,
              0u);
    EXPECT_EQ(b.Stride(), c.stride);
    EXPECT_EQ(b.size, c.stride * side);
    ASSERT_EQ(b.pixels->size(), b.size);
  }
  QRCodeBitmap none;
  EXPECT_FALSE(QRCodeBuilder::Build("", &none));
  EXPECT_TRUE(none.Empty());
}

TEST(QRCodeBuilderTest, RowsRunTopDownWithoutQuietZone) {
  QRCodeBitmap b;
  ASSERT_TRUE(QRCodeBuilder::Build("hello", &b));
  const uint8_t* row0 = b.pixels->data();
  // The top-left finder starts at the very first pixel: 7 dark modules, then the light separator.
  for (int x = 0; x < 56 * 3; ++x) ASSERT_EQ(row0[x], 0) << x;
  for (int x = 56 * 3; x < 64 * 3; ++x) ASSERT_EQ(row0[x], 0xFF) << x;
  // The bottom-right corner has no finder (a bottom-up buffer would put one there).
  const uint8_t* last = b.pixels->data() + (b.Height() - 1) * b.Stride();
  EXPECT_EQ(last[(b.Width() - 1) * 3], 0xFF);
  // Only black and white.
  for (uint8_t v : *b.pixels) ASSERT_TRUE(v == 0 || v == 0xFF);
}

TEST(QRCodeBuilderTest, AReaderDecodesTheBitmapBackToTheText) {
  testsupport::TempDir dir;
  for (std::string text : {std::string("https://127.0.0.1:8080/sim/app/qr?qrid=AbCdEfGh12345678"),
                           std::string("MixedCase-Text_keeps-its-CASE")}) {
    QRCodeBitmap b;
    ASSERT_TRUE(QRCodeBuilder::Build(text, &b));
    QImage symbol = ToImage(b);
    // A reader needs a light margin around the symbol, as the screen gives it.
    QImage framed(symbol.width() + 64, symbol.height() + 64, QImage::Format_RGB888);
    framed.fill(Qt::white);
    for (int y = 0; y < symbol.height(); ++y)
      for (int x = 0; x < symbol.width(); ++x) framed.setPixel(x + 32, y + 32, symbol.pixel(x, y));
    std::string png = dir.File("symbol.png");
    ASSERT_TRUE(framed.save(QString::fromStdString(png), "PNG"));
    EXPECT_EQ(ReadWithZbar(png), text);
  }
}

// A window with a white box (the margin) around the QR control's 200 × 200 parent.
class QRWindow : public kit::SkinWindow {
 public:
  explicit QRWindow(QRCodeBitmap bitmap) : bitmap_(std::move(bitmap)) {}
  kit::Container* parent = nullptr;
  login::CQRCodeUI* control = nullptr;

 protected:
  void OnCreate() override {
    auto* root = new kit::VerticalLayout;
    root->SetBkColor(Qt::white);
    root->SetInset({28, 28, 28, 28});
    parent = new kit::VerticalLayout;
    parent->SetFixedWidth(200);
    parent->SetFixedHeight(200);
    root->Add(parent);
    root->Add(new kit::Control);
    AttachLayout(root);
    control = new login::CQRCodeUI(bitmap_);
    parent->Add(control);
    ResizeClient(256, 256);
  }

 private:
  QRCodeBitmap bitmap_;
};

TEST(QRCodeControlTest, DrawsTheSymbolUprightIntoItsParentLessOnePixel) {
  const std::string text = "https://exam.example/qr?qrid=Zq9Lm2Xp7Rt4";
  QRCodeBitmap b;
  ASSERT_TRUE(QRCodeBuilder::Build(text, &b));
  QRWindow w(b);
  ASSERT_NE(w.CreateSkinWindow(0, L"", 0, 0), 0u);
  w.ShowWindow(true);
  w.Relayout();
  QApplication::processEvents();
  EXPECT_EQ(w.control->Target(), w.parent->GetPos().adjusted(1, 1, -1, -1));
  EXPECT_EQ(w.control->Bitmap().pixels, b.pixels) << "the control shares the buffer, it does not copy it";
  QImage shot = w.widget()->grab().toImage();
  QRect p = w.parent->GetPos();
  EXPECT_EQ(QColor(shot.pixel(p.left(), p.top())), QColor(Qt::white)) << "the parent's rim stays white";
  EXPECT_EQ(QColor(shot.pixel(p.left() + 1, p.top() + 1)), QColor(Qt::black)) << "finder at the top left";
  EXPECT_EQ(QColor(shot.pixel(p.right() - 1, p.top() + 1)), QColor(Qt::black)) << "finder at the top right";
  EXPECT_EQ(QColor(shot.pixel(p.right() - 1, p.bottom() - 1)), QColor(Qt::white)) << "no finder at the bottom right";
  testsupport::TempDir dir;
  std::string png = dir.File("screen.png");
  ASSERT_TRUE(shot.save(QString::fromStdString(png), "PNG"));
  EXPECT_EQ(ReadWithZbar(png), text);
}

}  // namespace
