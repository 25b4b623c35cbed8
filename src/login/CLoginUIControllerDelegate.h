#pragma once
// What the login controller reports, implemented by the coordinator. Every operation is called on
// one of the controller's worker threads; the coordinator copies the argument and posts it to the
// window concerned, so nothing here touches a window. Arguments are passed by value (copies).
#include <string>

#include "login/QRCodeBitmap.h"
#include "net/Records.h"

namespace login {

// The unit's login address of the exam site, as OnUnitLoginUrl reports it.
struct UnitLoginUrlResult {
  bool ok = false;
  std::wstring message;  // error text when not ok
  std::wstring address;
};

class CLoginUIControllerDelegate {
 public:
  // Slot 0: a new QR symbol to show (its pixel buffer is shared, not copied).
  virtual void OnQRCodeImage(QRCodeBitmap bitmap) = 0;
  // Slot 1: one answer of the QR poll, with the scanner's name and head picture path filled in.
  virtual void OnQRCodeState(net::QRCodeState state) = 0;
  // Slot 2: no QR symbol could be had; the message says why.
  virtual void OnQRCodeError(net::StatusResult result) = 0;
  // Slot 3: the server wants a verification code first (needVerify, as an int, is the key).
  virtual void OnVerifyRequired(net::VerifyRequest request) = 0;
  // Slot 4: the logged-in user (texts UTF-16, IM account narrow).
  virtual void OnLoginUser(net::LoginUserRecord user) = 0;
  // Slot 5: end of a password login (account, code, phone, third-login unit).
  virtual void OnPasswordLoginResult(net::StatusResult result) = 0;
  // Slot 6: end of a QR login.
  virtual void OnQRLoginResult(net::StatusResult result) = 0;
  // Slot 7: a finished login from elsewhere (this controller never calls it).
  virtual void OnLoginFinished(net::StatusResult result) = 0;
  // Slot 8: the numeric code picture's path; empty when none could be fetched.
  virtual void OnCaptchaImage(std::wstring path) = 0;
  // Slot 9: right before every IM login: the coordinator prepares the command channel.
  virtual void OnBeforeIMLogin() = 0;
  // Slot 10: the unit's login address (or why there is none).
  virtual void OnUnitLoginUrl(UnitLoginUrlResult result) = 0;

 protected:
  ~CLoginUIControllerDelegate() = default;
};

}  // namespace login
