/*
 * Owns child controls, passes the window on to them and places them inside its rectangle. Children
 * may be added before the container has a window; AttachTo then attaches them all later. LayoutBox
 * places visible children in two passes, first adding up fixed sizes and paddings, then sharing
 * what remains among the stretching ones. Floating children take no part in that and are placed
 * last by LayoutFloats.
 */
#include "platform/kit/Container.h"

#include <algorithm>

namespace kit {

Container::~Container() { children_.clear(); }

void Container::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"inset") inset_ = ParseInsets(v);
  else if (n == L"childpadding") childPadding_ = ParseInt(v);
  else Control::SetAttribute(n, v);
}

void Container::AttachTo(SkinWindow* window, Container* parent, QWidget* parentWidget) {
  Control::AttachTo(window, parent, parentWidget);
  for (auto& c : children_) c->AttachTo(window, this, ChildParentWidget());
}

// Searches depth first with the container itself before its children, so the first of several
// equal names in that order is found.
Control* Container::FindControl(const std::wstring& name) {
  if (Control* self = Control::FindControl(name)) return self;
  for (auto& c : children_)
    if (Control* found = c->FindControl(name)) return found;
  return nullptr;
}

bool Container::Add(Control* child) { return AddAt(child, GetCount()); }

bool Container::AddAt(Control* child, int index) {
  // On false the caller still owns the child; on true the container does. An index equal to the
  // count appends.
  if (!child || index < 0 || index > GetCount()) return false;
  children_.insert(children_.begin() + index, std::unique_ptr<Control>(child));
  child->parent_ = this;
  if (GetWindow()) {
    child->AttachTo(GetWindow(), this, ChildParentWidget());
    NeedUpdate();
  }
  return true;
}

bool Container::Remove(Control* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() == child) {
      // Destroys the child, so the caller's pointer is dead afterwards. Only direct children are
      // looked at.
      children_.erase(it);
      NeedUpdate();
      return true;
    }
  }
  return false;
}

void Container::RemoveAll() {
  children_.clear();
  NeedUpdate();
}

Control* Container::GetItemAt(int index) const {
  return index >= 0 && index < GetCount() ? children_[index].get() : nullptr;
}

int Container::GetItemIndex(Control* child) const {
  for (int i = 0; i < GetCount(); ++i)
    if (children_[i].get() == child) return i;
  return -1;
}

void Container::LayoutFloats(const QRect& rc) {
  for (auto& c : children_) {
    if (!c->float_ || !c->visible_) continue;
    QRect fp = c->floatPos_;
    // Offsets count from the corner of the whole rectangle, not from the inset area.
    c->SetPos(QRect(rc.left() + Scale(fp.left()), rc.top() + Scale(fp.top()), Scale(c->fixedW_), Scale(c->fixedH_)));
  }
}

namespace {
// One axis of a box layout: fixed sizes, stretch shares, paddings.
struct Slot {
  Control* c;
  int size = 0;
  bool stretch = false;
};

// What a box layout reads of a child along one axis (paddings already scaled).
struct AxisSpan {
  int before = 0, after = 0;
  int fixed = 0;
  // fixed, min and max are still unscaled, unlike the paddings; LayoutBox scales them where it
  // uses them.
  int min = 0, max = 0;
};
}  // namespace

// Children follow one another along the main axis (x for a horizontal layout, y for a vertical
// one) and fill the cross axis; both layouts share this so they cannot drift apart.
void Container::LayoutBox(const QRect& rc, bool horizontal) {
  // The qualified call runs the base version, not an override of SetPos.
  Control::SetPos(rc);
  QRect in = rc.adjusted(Scale(inset_.left), Scale(inset_.top), -Scale(inset_.right), -Scale(inset_.bottom));
  auto xSpan = [this](const Control* c) {
    Insets p = c->GetPadding();
    return AxisSpan{Scale(p.left), Scale(p.right), c->GetFixedWidth(), c->minW_, c->maxW_};
  };
  auto ySpan = [this](const Control* c) {
    Insets p = c->GetPadding();
    return AxisSpan{Scale(p.top), Scale(p.bottom), c->GetFixedHeight(), c->minH_, c->maxH_};
  };
  auto mainSpan = [&](const Control* c) { return horizontal ? xSpan(c) : ySpan(c); };
  auto crossSpan = [&](const Control* c) { return horizontal ? ySpan(c) : xSpan(c); };
  const int mainExtent = horizontal ? in.width() : in.height();
  const int crossExtent = horizontal ? in.height() : in.width();
  const int crossStart = horizontal ? in.top() : in.left();

  std::vector<Slot> items;
  int used = 0, stretchCount = 0;
  for (auto& c : children_) {
    if (!c->IsVisible() || c->IsFloat()) continue;
    Slot s{c.get()};
    AxisSpan m = mainSpan(c.get());
    used += m.before + m.after;
    // A fixed size of 0 means the child stretches along the main axis.
    if (m.fixed > 0) s.size = Scale(m.fixed);
    else {
      s.stretch = true;
      ++stretchCount;
    }
    used += s.size;
    items.push_back(s);
  }
  if (!items.empty()) used += Scale(childPadding_) * static_cast<int>(items.size() - 1);
  // When fixed sizes and paddings exceed the space, the stretching children share 0 and the row
  // runs past its end.
  int remain = std::max(0, mainExtent - used);
  int at = horizontal ? in.left() : in.top();
  int left = stretchCount;
  for (auto& s : items) {
    AxisSpan m = mainSpan(s.c);
    AxisSpan x = crossSpan(s.c);
    if (s.stretch) {
      // Dividing by the children still left loses no pixel: 100 among three gives 33, 33 and 34.
      s.size = left == 1 ? remain : remain / left;
      remain -= s.size;
      --left;
      // Clamped after the share was deducted, so siblings do not get the difference: a share of 33
      // with a maximum of 20 leaves 13 unused.
      s.size = std::clamp(s.size, Scale(m.min), Scale(m.max));
    }
    at += m.before;
    int extent = crossExtent - x.before - x.after;
    // A fixed cross size can only shrink the child, never push it past the paddings.
    if (x.fixed > 0) extent = std::min(extent, Scale(x.fixed));
    extent = std::clamp(extent, std::min(Scale(x.min), crossExtent), Scale(x.max));
    // In a row 40 high with paddings of 5 and 5, a child fixed at 20 starts at 5 + (40 - 10 - 20)
    // / 2 = 10. In a vertical layout a fixed width stays at the left padding.
    int cross = crossStart + x.before;
    // Fixed-height children sit in the vertical middle of the row.
    if (horizontal && x.fixed > 0) cross = crossStart + x.before + (crossExtent - x.before - x.after - extent) / 2;
    int size = std::max(0, s.size);
    extent = std::max(0, extent);
    s.c->SetPos(horizontal ? QRect(at, cross, size, extent) : QRect(cross, at, extent, size));
    at += s.size + m.after + Scale(childPadding_);
  }
  // Takes rc rather than in, so the inset does not shift floating children.
  LayoutFloats(rc);
}

}  // namespace kit
