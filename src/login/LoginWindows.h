#pragma once
// The maker of this area's login window for the window table (the verification window is the
// coordinator's: it registers with the login flow).
#include "ui/WindowFactory.h"

namespace login {

void RegisterWindows(WindowFactory& factory);

}  // namespace login
