#include "platform/kit/Compositing.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <map>

namespace kit {
namespace {

struct State {
  bool present = true;
  int nextId = 1;
  std::map<int, std::function<void()>> listeners;
};

State& Shared() {
  static State state;
  return state;
}

// The region of a picture's pixels that are not fully transparent.
QRegion PaintedRegion(const QImage& image) {
  QImage mono(image.size(), QImage::Format_Mono);
  mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});  // 1 (black) = in the region
  mono.fill(0);
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uchar* out = mono.scanLine(y);
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(row[x]) != 0) out[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
  }
  return QRegion(QBitmap::fromImage(mono, Qt::MonoOnly | Qt::ThresholdDither));
}

}  // namespace

bool CompositorPresent() { return Shared().present; }

void SetCompositorPresent(bool present) {
  State& s = Shared();
  if (s.present == present) return;
  s.present = present;
  // A listener may go while the others are told (a window closed in a repaint): copy first.
  std::map<int, std::function<void()>> listeners = s.listeners;
  for (auto& [id, call] : listeners)
    if (s.listeners.count(id)) call();
}

QColor OpaqueFallbackColor() { return QColor(0x80, 0x80, 0x80); }

OpaqueBackdrop::OpaqueBackdrop(QWidget* widget) : widget_(widget) {
  State& s = Shared();
  listener_ = s.nextId++;
  s.listeners[listener_] = [this] { Switch(); };
}

OpaqueBackdrop::~OpaqueBackdrop() { Shared().listeners.erase(listener_); }

bool OpaqueBackdrop::Active() const {
  return !CompositorPresent() && widget_->testAttribute(Qt::WA_TranslucentBackground) && widget_->isWindow();
}

void OpaqueBackdrop::BeforeShow() {
  // Qt hides and shows a window again to change some of its flags; the screen then still holds
  // this window's last picture, so the first picture is kept.
  if (!Active() || !under_.isNull()) return;
  QScreen* screen = widget_->screen() ? widget_->screen() : QGuiApplication::primaryScreen();
  if (!screen || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  under_ = screen->grabWindow(0).toImage();
  underOrigin_ = screen->geometry().topLeft();
}

void OpaqueBackdrop::Hidden() { under_ = QImage(); }

void OpaqueBackdrop::Paint(QPainter& p) {
  if (rendering_ || !Active()) return;
  p.save();
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(widget_->rect(), OpaqueFallbackColor());
  if (!under_.isNull()) p.drawImage(underOrigin_ - widget_->mapToGlobal(QPoint(0, 0)), under_);
  p.restore();
}

void OpaqueBackdrop::UpdateMask() {
  if (maskQueued_ || rendering_) return;
  maskQueued_ = true;
  QTimer::singleShot(0, widget_, [this] {
    maskQueued_ = false;
    ApplyMask();
  });
}

void OpaqueBackdrop::Switch() {
  widget_->update();
  UpdateMask();
}

void OpaqueBackdrop::ApplyMask() {
  if (!Active() || !widget_->isVisible() || widget_->size().isEmpty()) {
    if (masked_) widget_->clearMask();
    masked_ = false;
    mask_ = QRegion();
    return;
  }
  // The widget's own picture (layout and controls, no backdrop) on transparency.
  QImage picture(widget_->size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  rendering_ = true;
  widget_->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  rendering_ = false;
  QRegion region = PaintedRegion(picture);
  // An empty mask means none to Qt: one pixel stays.
  if (region.isEmpty()) region = QRegion(0, 0, 1, 1);
  if (region == QRegion(widget_->rect())) {
    if (masked_) widget_->clearMask();
    masked_ = false;
    mask_ = region;
    return;
  }
  if (masked_ && region == mask_) return;
  mask_ = region;
  masked_ = true;
  widget_->setMask(region);
}

}  // namespace kit
