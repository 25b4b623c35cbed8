#pragma once
// One verification window with its controller, as the coordinator keeps it under its key: the
// window object owns the controller, and both are registered with the login flow (lock B) from
// the window's initialisation until the object is deleted. Deleting it (WM_WINDOW_DESTROYED 1002
// with the key) drops the entry first, then destroys the controller, which waits for its threads.
// GUI thread.
#include "coordinator/LoginFlow.h"
#include "login/CFirewallVerifyController.h"
#include "login/CFirewallVerifyUI.h"
#include "ui/WindowFactory.h"

class VerificationWindow : public login::CFirewallVerifyUI {
 public:
  VerificationWindow(LoginFlow& flow, net::CServicesApi& api, login::VerifyWindowRequest request);
  ~VerificationWindow() override;

 protected:
  void InitWindow() override;

 private:
  LoginFlow& flow_;
  login::CFirewallVerifyController controller_;
};

// The maker of the verification windows (1002, one per key) for the window table: each finds the
// login flow among the delegates; api outlives the factory.
void RegisterVerificationWindow(WindowFactory& factory, net::CServicesApi& api);
