#pragma once
// The verification code window (window 1002, layout "CheckUI.xml"): full screen and top-most, it
// shows the server's code picture, lets the candidate type the code and submits it. One window per
// verification key; it reports its end (WM_WINDOW_DESTROYED) with the key.
//
// GUI thread. The delegate pointer of every verification window is guarded by one process-wide
// lock, also held while the window calls its delegate; it is cleared when the window is destroyed.
#include "login/CFirewallVerifyUIDelegate.h"
#include "login/VerifyWindowRequest.h"
#include "ui/CTavroExamSystemBaseUI.h"

namespace login {

enum VerifyWindowMessage : unsigned {
  WM_VERIFY_IMAGE = 1567,   // picture path [std::wstring]
  WM_VERIFY_RESULT = 1568,  // [VerifyResultRecord]
};

class CFirewallVerifyUI : public ui::CTavroExamSystemBaseUI {
 public:
  explicit CFirewallVerifyUI(VerifyWindowRequest request);
  ~CFirewallVerifyUI() override;

  void SetDelegate(CFirewallVerifyUIDelegate* delegate);
  const VerifyWindowRequest& Request() const { return request_; }
  // CreateCentered with id 1002, class "IdentifyUI", "CheckUI.xml".
  kit::Handle Create(kit::Handle parent);

  std::intptr_t HandleMessage(kit::Message& msg) override;

 protected:
  void InitWindow() override;
  void OnClick(kit::NotifyMsg& msg) override;
  std::intptr_t DestroyedLParam() const override { return request_.key; }
  void OnFinalMessage(kit::Handle handle) override;

 private:
  template <typename F>
  void CallDelegate(F call);

  VerifyWindowRequest request_;
  CFirewallVerifyUIDelegate* delegate_ = nullptr;
};

}  // namespace login
