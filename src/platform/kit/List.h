#pragma once
#include "platform/kit/VerticalLayout.h"

class QScrollBar;
class QWidget;

namespace kit {

// A vertical, scrolling list of rows, with an optional header row ("ListHeader" in the layout).
class List : public VerticalLayout {
 public:
  List();
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetPos(const QRect& rc) override;
  void OnWheel(int delta) override;
  void AttachTo(SkinWindow* window, Container* parent, QWidget* parentWidget) override;
  QWidget* ChildParentWidget() const override { return area_; }
  QPoint ChildOrigin() const override { return areaRect_.topLeft(); }
  QPoint ChildOriginFor(const Control* child) const override {
    return child == header_.get() ? GetPos().topLeft() : ChildOrigin();
  }
  // The header, if the layout has one (not counted in GetCount).
  Container* GetHeader() const { return header_.get(); }
  void SetHeader(Container* header);
  void SetScrollPos(int y);
  int GetScrollPos() const { return scroll_; }

 private:
  std::unique_ptr<Container> header_;
  QWidget* area_ = nullptr;
  QScrollBar* bar_ = nullptr;
  int scroll_ = 0;
  int contentHeight_ = 0;
  QRect areaRect_;
};

}  // namespace kit
