#pragma once
#include "platform/kit/Control.h"

namespace kit {

// A bar filled from the left in proportion to value within [min, max].
class Progress : public Control {
 public:
  Progress() : Control(L"ProgressUI") {}
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void Paint(QPainter& p) override;
  void SetRange(int min, int max);
  void SetValue(int v);
  int GetValue() const { return value_; }
  int GetMinValue() const { return min_; }
  int GetMaxValue() const { return max_; }

 private:
  int min_ = 0, max_ = 100, value_ = 0;
  QColor fore_{0xFF2F80EDu};
};

}  // namespace kit
