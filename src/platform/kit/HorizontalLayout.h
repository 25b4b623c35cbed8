#pragma once
#include "platform/kit/Container.h"

namespace kit {

class HorizontalLayout : public Container {
 public:
  explicit HorizontalLayout(std::wstring cls = L"HorizontalLayoutUI") : Container(std::move(cls)) {}
  void SetPos(const QRect& rc) override;
  QSize EstimateSize(QSize available) const override;
};

}  // namespace kit
