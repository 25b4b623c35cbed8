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

// Pixels less opaque than this are cut out of a window with see-through parts.
constexpr int kFaint = 96;

// The region of a picture's pixels at least minAlpha opaque.
QRegion PaintedRegion(const QImage& image, int minAlpha) {
  QImage mono(image.size(), QImage::Format_Mono);
  mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});  // 1 (black) = in the region
  mono.fill(0);
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uchar* out = mono.scanLine(y);
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(row[x]) >= minAlpha) out[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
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
  if (!solid_.isNull()) {
    // A window with see-through parts: what it paints in its shape, at full strength (the
    // controls then painted over it keep their colours).
    p.drawImage(0, 0, solid_);
  } else {
    p.fillRect(widget_->rect(), OpaqueFallbackColor());
    if (!under_.isNull()) p.drawImage(underOrigin_ - widget_->mapToGlobal(QPoint(0, 0)), under_);
  }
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
    if (!solid_.isNull()) widget_->update();
    solid_ = QImage();
    return;
  }
  // The widget's own picture (its controls, no backdrop) on transparency, drawn child by child:
  // the widget itself would draw only what its present shape leaves.
  QImage picture(widget_->size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  rendering_ = true;
  for (QObject* object : widget_->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child && child->isVisible() && !child->isWindow())
      child->render(&picture, child->pos(), QRegion(), QWidget::DrawChildren);
  }
  rendering_ = false;
  if (PaintedRegion(picture, 1) == QRegion(widget_->rect())) {
    // Nothing to see through (a dimmed backdrop over everything): the picture of the screen
    // beneath, the layout blended over it.
    if (masked_) widget_->clearMask();
    masked_ = false;
    mask_ = QRegion();
    if (!solid_.isNull()) widget_->update();
    solid_ = QImage();
    return;
  }
  // See-through parts over something that may move (the camera's picture under the scan
  // overlay): the faint parts are cut out and the rest shown at full strength, so nothing stale
  // is drawn beneath it.
  QImage solid = picture.convertToFormat(QImage::Format_ARGB32).convertToFormat(QImage::Format_RGB32);
  if (solid != solid_) {
    solid_ = solid;
    widget_->update();
  }
  QRegion region = PaintedRegion(picture, kFaint);
  // An empty mask means none to Qt: one pixel stays.
  if (region.isEmpty()) region = QRegion(0, 0, 1, 1);
  if (masked_ && region == mask_) return;
  mask_ = region;
  masked_ = true;
  widget_->setMask(region);
}

}  // namespace kit
