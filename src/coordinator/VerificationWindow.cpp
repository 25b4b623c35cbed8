#include "coordinator/VerificationWindow.h"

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
