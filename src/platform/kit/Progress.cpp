#include "platform/kit/Progress.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace kit {

void Progress::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"min") min_ = ParseInt(v);
  else if (n == L"max") max_ = ParseInt(v);
  else if (n == L"value") value_ = ParseInt(v);
  else if (n == L"forecolor") fore_ = ParseColor(v);
  else Control::SetAttribute(n, v);
}

void Progress::SetRange(int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
  SetValue(value_);
}

void Progress::SetValue(int v) {
  value_ = std::clamp(v, min_, max_);
  Invalidate();
}

void Progress::Paint(QPainter& p) {
  QRect rc(0, 0, GetPos().width(), GetPos().height());
  PaintBackground(p, rc, bkColor_, GetBkImage());
  if (max_ <= min_) return;
  int w = static_cast<int>(static_cast<long long>(rc.width()) * (value_ - min_) / (max_ - min_));
  if (w <= 0) return;
  QPainterPath path;
  qreal r = std::min<qreal>(rc.height() / 2.0, Scale(4));
  path.addRoundedRect(QRectF(0, 0, w, rc.height()), r, r);
  p.fillPath(path, fore_);
}

}  // namespace kit
