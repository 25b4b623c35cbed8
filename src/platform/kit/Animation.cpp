#include "platform/kit/Animation.h"

#include <QPainter>
#include <QString>
#include <QTimer>
#include <algorithm>

namespace kit {

Animation::~Animation() = default;  // the timer is a child of the widget

void Animation::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"frames") pattern_ = v;
  else if (n == L"count") count_ = std::max(1, ParseInt(v));
  else if (n == L"interval") interval_ = std::max(10, ParseInt(v));
  else if (n == L"autoplay") autoplay_ = ParseBool(v);
  else Control::SetAttribute(n, v);
}

void Animation::OnAttached() {
  if (!timer_) {
    timer_ = new QTimer(widget());
    QObject::connect(timer_, &QTimer::timeout, widget(), [this] {
      frame_ = (frame_ + 1) % count_;
      Invalidate();
    });
  }
  if (autoplay_) Play();
}

void Animation::Play() {
  if (timer_) timer_->start(interval_);
}
void Animation::Stop() {
  if (timer_) timer_->stop();
}
bool Animation::IsPlaying() const { return timer_ && timer_->isActive(); }

void Animation::Paint(QPainter& p) {
  Control::Paint(p);
  if (pattern_.empty()) return;
  QString name = QString::asprintf(QString::fromStdWString(pattern_).toUtf8().constData(), frame_);
  QRect rc(0, 0, GetPos().width(), GetPos().height());
  PaintBackground(p, rc, QColor(), name.toStdWString());
}

}  // namespace kit
