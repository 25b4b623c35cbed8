#pragma once
#include "platform/kit/Control.h"

namespace kit {

// A plain rectangle for content the kit does not draw (a browser view, a camera picture). Put
// foreign widgets into hostWidget(); GetPos() is its rectangle in the window.
class Host : public Control {
 public:
  Host() : Control(L"HostUI") {}
  QWidget* hostWidget() const { return widget(); }
};

}  // namespace kit
