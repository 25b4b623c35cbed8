#include "coordinator/VerificationWindow.h"

#include "ui/WindowIds.h"

VerificationWindow::VerificationWindow(LoginFlow& flow, net::CServicesApi& api, login::VerifyWindowRequest request)
    : login::CFirewallVerifyUI(std::move(request)), flow_(flow), controller_(api, &flow) {
  SetDelegate(&flow);
}

VerificationWindow::~VerificationWindow() {
  // Before the controller goes: a report of its threads then finds no window to post to.
  flow_.RemoveVerification(Request().key, &controller_);
}

void VerificationWindow::InitWindow() {
  // Registered before the window asks for its first picture (the base's initialisation does).
  flow_.AddVerification(Request().key, handle(), &controller_);
  login::CFirewallVerifyUI::InitWindow();
}

void RegisterVerificationWindow(WindowFactory& factory, net::CServicesApi& api) {
  factory.Register(ui::IDW_CAPTCHA, [&api](const WindowRequest& r) -> std::unique_ptr<kit::Window> {
    const auto* request = r.message ? r.message->Get<login::VerifyWindowRequest>() : nullptr;
    auto* flow = r.Delegate<LoginFlow>();
    if (!request || !flow) return nullptr;
    auto w = std::make_unique<VerificationWindow>(*flow, api, *request);
    if (!w->Create(r.parent)) return nullptr;
    return w;
  });
}
