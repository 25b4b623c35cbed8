#include "platform/kit/Option.h"

#include <QPainter>

#include "platform/kit/SkinWindow.h"

namespace kit {

void Option::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"group") group_ = v;
  else if (n == L"selected") selected_ = ParseBool(v);
  else if (n == L"selectedbkcolor") selectedBk_ = ParseColor(v);
  else if (n == L"selectedtextcolor") selectedText_ = ParseColor(v);
  else if (n == L"selectedimage") selectedImage_ = v;
  else Button::SetAttribute(n, v);
}

void Option::Paint(QPainter& p) {
  if (!selected_) {
    Button::Paint(p);
    return;
  }
  QRect rc(0, 0, GetPos().width(), GetPos().height());
  PaintBackground(p, rc, selectedBk_.isValid() ? selectedBk_ : bkColor_, GetBkImage());
  if (!selectedImage_.empty()) PaintBackground(p, rc, QColor(), selectedImage_);
  PaintText(p, rc, GetText(), selectedText_.isValid() ? selectedText_ : textColor_);
}

bool Option::Activate() {
  if (!IsEnabled() || !IsVisibleInTree()) return false;
  if (!group_.empty()) {
    if (!selected_) Selected(true);
  } else {
    Selected(!selected_);
  }
  Notify("click");
  return true;
}

void Option::Selected(bool selected, bool notify) {
  if (selected_ == selected) return;
  selected_ = selected;
  if (selected && !group_.empty() && GetWindow()) GetWindow()->SelectOptionInGroup(this);
  Invalidate();
  if (notify) Notify("selectchanged");
}

}  // namespace kit
