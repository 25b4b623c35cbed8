#pragma once
#include "platform/kit/Button.h"

namespace kit {

// Option: a button with a selected state; options of one group are exclusive in their window.
class Option : public Button {
 public:
  Option() : Button(L"OptionUI") {}
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void Paint(QPainter& p) override;
  bool Activate() override;
  bool IsSelected() const { return selected_; }
  // Sends "selectchanged" when the state changes (and notify is true).
  void Selected(bool selected, bool notify = true);
  const std::wstring& GetGroup() const { return group_; }
  void SetGroup(const std::wstring& group) { group_ = group; }

 private:
  bool selected_ = false;
  std::wstring group_;
  QColor selectedBk_, selectedText_;
  std::wstring selectedImage_;
};

}  // namespace kit
