#pragma once
#include "platform/kit/Control.h"

namespace kit {

// A push button: "click" when pressed and released over it (Activate does the same), hot and
// pushed colours and pictures. Disabled or hidden buttons do nothing.
class Button : public Control {
 public:
  explicit Button(std::wstring cls = L"ButtonUI");
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void Paint(QPainter& p) override;
  void OnMousePress(QPoint) override;
  void OnMouseRelease(QPoint) override;
  // As if the user clicked it (no-op when disabled or hidden). Returns whether it acted.
  virtual bool Activate();
  bool WantsMouse() const override { return true; }

 protected:
  QColor hotBk_, pushedBk_, disabledBk_, hotText_;
  std::wstring normalImage_, hotImage_, pushedImage_, disabledImage_;
};

}  // namespace kit
