#pragma once
#include "platform/kit/Container.h"

namespace kit {

// Children in a column: fixed heights kept, the rest share what is left; each fills the width.
class VerticalLayout : public Container {
 public:
  explicit VerticalLayout(std::wstring cls = L"VerticalLayoutUI") : Container(std::move(cls)) {}
  void SetPos(const QRect& rc) override;
  QSize EstimateSize(QSize available) const override;
};

}  // namespace kit
