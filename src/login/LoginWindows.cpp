/*
 * Registers the function that makes the login window; it returns null when the request has no
 * delegate or creation fails.
 */
#include "login/LoginWindows.h"

#include "login/CLoginUI.h"
#include "ui/WindowIds.h"

namespace login {

void RegisterWindows(WindowFactory& factory) {
  factory.Register(ui::IDW_LOGIN, [](const WindowRequest& r) -> std::unique_ptr<kit::Window> {
    auto* delegate = r.Delegate<CLoginUIDelegate>();
    if (!delegate) return nullptr;
    auto w = std::make_unique<CLoginUI>();
    // Set before CreateCentered, so they are in place while the window is built.
    w->SetDelegate(delegate);
    w->SetSchoolName(r.unitName);
    w->SetThirdLogin(r.thirdLogin);
    if (!w->CreateCentered(ui::IDW_LOGIN, L"LoginUI", L"UserLogin.xml", r.parent, L"")) return nullptr;
    return w;
  });
}

}  // namespace login
