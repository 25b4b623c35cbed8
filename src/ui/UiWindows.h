#pragma once
// The makers of this area's windows for the window table: the input-method check, the start
// window, the waiting window, the floating capture button, the top window and the proctor's alert.
#include "ui/WindowFactory.h"

namespace ui {

void RegisterWindows(WindowFactory& factory);

}  // namespace ui
