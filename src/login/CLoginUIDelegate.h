#pragma once
// What the login window asks of its owner, implemented by the coordinator (which forwards to the
// login controller). Called on the GUI thread, under the window's delegate lock.
#include <string>

namespace login {

class CLoginUIDelegate {
 public:
  // Slot 0: account login without code (not called by the login window).
  virtual void OnAccountLogin(const std::wstring& name, const std::wstring& password) = 0;
  // Slot 1: account login with the picture code (empty under third-login).
  virtual void OnCodeLogin(const std::wstring& name, const std::wstring& password, const std::wstring& code) = 0;
  // Slot 2: phone login.
  virtual void OnPhoneLogin(const std::wstring& phone, const std::wstring& password) = 0;
  // Slot 3: a new numeric code picture (answered by message 1627).
  virtual void OnRefreshCaptcha() = 0;
  // Slot 4: a new QR code; stopFirst ends a running QR poll first.
  virtual void OnRestartQRLogin(bool stopFirst) = 0;
  // Slot 5: the candidate leaves the program.
  virtual void OnQuit() = 0;
  // Slot 6: the window is built.
  virtual void OnLoginWindowInit() = 0;
  // Slot 7: the phone app confirmed the QR login: finish it.
  virtual void OnQRConfirmed() = 0;

 protected:
  ~CLoginUIDelegate() = default;
};

}  // namespace login
