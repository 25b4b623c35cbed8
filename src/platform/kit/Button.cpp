/*
 * Picks the colours and picture for the button's present state when painting, and turns a mouse
 * release or a call of Activate into a "click" notification.
 */
#include "platform/kit/Button.h"

#include <QPainter>

namespace kit {

// Set before any layout attribute is read, so a later "align" replaces it.
Button::Button(std::wstring cls) : Control(std::move(cls)) { SetAttribute(L"align", L"center"); }

void Button::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"hotbkcolor") hotBk_ = ParseColor(v);
  else if (n == L"pushedbkcolor") pushedBk_ = ParseColor(v);
  else if (n == L"disabledbkcolor") disabledBk_ = ParseColor(v);
  else if (n == L"hottextcolor") hotText_ = ParseColor(v);
  else if (n == L"normalimage") normalImage_ = v;
  else if (n == L"hotimage") hotImage_ = v;
  else if (n == L"pushedimage") pushedImage_ = v;
  else if (n == L"disabledimage") disabledImage_ = v;
  else Control::SetAttribute(n, v);
}

void Button::Paint(QPainter& p) {
  QRect rc(0, 0, GetPos().width(), GetPos().height());
  QColor bk = bkColor_;
  std::wstring img = normalImage_;
  QColor tc = textColor_;
  // Disabled wins over pressed, and pressed over hot. A pressed button without a pushed colour
  // takes the hot colour, then the normal one; without a pushed picture it keeps the normal
  // picture, not the hot one.
  if (!IsEnabled()) {
    if (disabledBk_.isValid()) bk = disabledBk_;
    if (!disabledImage_.empty()) img = disabledImage_;
    tc = disabledTextColor_;
  } else if (pressed_) {
    if (pushedBk_.isValid()) bk = pushedBk_;
    else if (hotBk_.isValid()) bk = hotBk_;
    if (!pushedImage_.empty()) img = pushedImage_;
    if (hotText_.isValid()) tc = hotText_;
  } else if (hot_) {
    if (hotBk_.isValid()) bk = hotBk_;
    if (!hotImage_.empty()) img = hotImage_;
    if (hotText_.isValid()) tc = hotText_;
  }
  PaintBackground(p, rc, bk, GetBkImage());
  if (!img.empty()) PaintBackground(p, rc, QColor(), img);
  PaintText(p, rc, GetText(), tc);
}

// The press itself triggers nothing; the click comes with the release.
void Button::OnMousePress(QPoint) {}
void Button::OnMouseRelease(QPoint) { Activate(); }

bool Button::Activate() {
  if (!IsEnabled() || !IsVisibleInTree()) return false;
  Notify("click");
  return true;
}

}  // namespace kit
