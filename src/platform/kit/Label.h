#pragma once
#include "platform/kit/Control.h"

namespace kit {

// Label / Text: static text; "showhtml" turns on the layouts' markup ("<c #0080FF>x</c>", <b>, <i>,
// <u>, <n> for a new line; "{y n}" spacing marks are dropped).
class Label : public Control {
 public:
  explicit Label(std::wstring cls = L"LabelUI") : Control(std::move(cls)) {}
};

}  // namespace kit
