#pragma once
// The makers of this area's windows for the window table: the client file check and the
// environment check.
#include "ui/WindowFactory.h"

namespace checks {

void RegisterWindows(WindowFactory& factory);

}  // namespace checks
