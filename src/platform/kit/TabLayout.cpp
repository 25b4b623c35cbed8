#include "platform/kit/TabLayout.h"

namespace kit {

void TabLayout::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"selectedid") current_ = ParseInt(v);
  else Container::SetAttribute(n, v);
}

bool TabLayout::Add(Control* child) {
  bool ok = Container::Add(child);
  Apply();
  return ok;
}

bool TabLayout::Remove(Control* child) {
  int idx = GetItemIndex(child);
  bool ok = Container::Remove(child);
  if (ok && idx <= current_ && current_ > 0) --current_;
  Apply();
  return ok;
}

bool TabLayout::SelectItem(int index) {
  if (index < 0 || index >= GetCount()) return false;
  current_ = index;
  Apply();
  NeedUpdate();
  return true;
}

bool TabLayout::SelectItem(Control* child) { return SelectItem(GetItemIndex(child)); }

void TabLayout::Apply() {
  for (int i = 0; i < GetCount(); ++i) children_[i]->SetVisible(i == current_);
}

void TabLayout::SetPos(const QRect& rc) {
  Control::SetPos(rc);
  if (current_ >= GetCount()) current_ = 0;
  QRect in = rc.adjusted(Scale(inset_.left), Scale(inset_.top), -Scale(inset_.right), -Scale(inset_.bottom));
  for (int i = 0; i < GetCount(); ++i) {
    Control* c = children_[i].get();
    if (c->IsVisible() != (i == current_)) c->SetVisible(i == current_);
    if (i == current_) {
      Insets p = c->GetPadding();
      c->SetPos(in.adjusted(Scale(p.left), Scale(p.top), -Scale(p.right), -Scale(p.bottom)));
    }
  }
}

}  // namespace kit
