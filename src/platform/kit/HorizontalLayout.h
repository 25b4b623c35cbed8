#pragma once
#include "platform/kit/Container.h"

namespace kit {

// Children in a row: fixed widths kept, the rest share what is left; a child of fixed height sits
// in the vertical middle.
class HorizontalLayout : public Container {
 public:
  explicit HorizontalLayout(std::wstring cls = L"HorizontalLayoutUI") : Container(std::move(cls)) {}
  void SetPos(const QRect& rc) override;
  QSize EstimateSize(QSize available) const override;
};

}  // namespace kit
