#pragma once
#include <memory>
#include <vector>

#include "platform/kit/Control.h"

namespace kit {

// A control with children, which it owns; the base of every layout. Floating children sit at
// their "pos" inside it, the others are placed by the layout subclass.
class Container : public Control {
 public:
  explicit Container(std::wstring cls) : Control(std::move(cls)) {}
  ~Container() override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  Control* FindControl(const std::wstring& name) override;
  void AttachTo(SkinWindow* window, Container* parent, QWidget* parentWidget) override;

  // Takes ownership. Added after the last child (Add) or at index (AddAt).
  virtual bool Add(Control* child);
  virtual bool AddAt(Control* child, int index);
  // Deletes the child.
  virtual bool Remove(Control* child);
  virtual void RemoveAll();
  int GetCount() const { return static_cast<int>(children_.size()); }
  Control* GetItemAt(int index) const;
  int GetItemIndex(Control* child) const;
  void SetInset(Insets inset) {
    inset_ = inset;
    NeedUpdate();
  }
  void SetChildPadding(int p) {
    childPadding_ = p;
    NeedUpdate();
  }
  // Where children go (lists put rows into an inner area) and that widget's origin in the window.
  virtual QWidget* ChildParentWidget() const { return widget(); }
  virtual QPoint ChildOrigin() const { return GetPos().topLeft(); }
  // The origin for one child (a list's header sits outside the row area).
  virtual QPoint ChildOriginFor(const Control* /*child*/) const { return ChildOrigin(); }

 protected:
  void LayoutFloats(const QRect& rc);
  // The box layout of the vertical (horizontal == false) and horizontal layouts.
  void LayoutBox(const QRect& rc, bool horizontal);
  std::vector<std::unique_ptr<Control>> children_;
  Insets inset_;
  int childPadding_ = 0;
};

}  // namespace kit
