#pragma once
#include "platform/kit/Container.h"

namespace kit {

class VerticalLayout : public Container {
 public:
  explicit VerticalLayout(std::wstring cls = L"VerticalLayoutUI") : Container(std::move(cls)) {}
  void SetPos(const QRect& rc) override;
  QSize EstimateSize(QSize available) const override;
};

}  // namespace kit
