#pragma once
#include "platform/kit/Container.h"

namespace kit {

// Shows one child at a time.
class TabLayout : public Container {
 public:
  TabLayout() : Container(L"TabLayoutUI") {}
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetPos(const QRect& rc) override;
  bool Add(Control* child) override;
  bool Remove(Control* child) override;
  bool SelectItem(int index);
  bool SelectItem(Control* child);
  int GetCurSel() const { return current_; }

 private:
  void Apply();
  int current_ = 0;
};

}  // namespace kit
