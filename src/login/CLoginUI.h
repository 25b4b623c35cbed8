#pragma once
// The login window (window 1001, layout "UserLogin.xml"): phone tab, unit-account tab with the
// picture code, and the QR column in which the phone app confirms a login. It validates input,
// hands every request to its delegate and shows results that arrive as posted messages.
//
// The QR column is hidden in the delivered layout; the setting [login] show_qr = 1 shows it, and
// the window then asks for a QR code as soon as it is built (nothing else could start one).
//
// Lifetime: created by the coordinator (CreateCentered), which sets the delegate, the school name
// and the third-login flag first. GUI thread; the delegate pointer is guarded by the window's
// delegate lock and cleared when the window is destroyed.
#include <mutex>
#include <string>

#include "login/CLoginUIDelegate.h"
#include "login/QRCodeBitmap.h"
#include "net/Records.h"
#include "ui/CTavroExamSystemBaseUI.h"

namespace login {

// Messages of the login window (payloads in brackets).
enum LoginWindowMessage : unsigned {
  WM_LOGIN_CAPTCHA_IMAGE = 1627,    // code picture path [std::wstring], empty when none
  WM_LOGIN_QR_IMAGE = 1628,         // [QRCodeBitmap]
  WM_LOGIN_QR_STATE = 1629,         // [net::QRCodeState]
  WM_LOGIN_QR_ERROR = 1630,         // no QR content [net::StatusResult]
  WM_LOGIN_QR_FAILED = 1631,        // QR login failed [std::wstring]
  WM_LOGIN_PASSWORD_FAILED = 1632,  // password login refused or failed [std::wstring]
  WM_LOGIN_HIDE = 1652,
  WM_LOGIN_RESHOW = 1653,  // show again, reset to the account tab
};
// The verification outcome arrives as the coordinator's WM_CAPTCHA_RESULT (lParam 1 passed).

class CLoginUI : public ui::CTavroExamSystemBaseUI {
 public:
  CLoginUI();
  ~CLoginUI() override;

  void SetDelegate(CLoginUIDelegate* delegate);
  void SetSchoolName(const std::wstring& name) { schoolName_ = name; }
  void SetThirdLogin(bool third) { thirdLogin_ = third; }
  // Default: the [login] show_qr setting.
  void SetShowQR(bool show) { showQR_ = show; }
  bool IsPhoneTab() const { return phoneTab_; }

  std::intptr_t HandleMessage(kit::Message& msg) override;

  // Cuts values of the entry boxes: blanks at both ends, then tabs at both ends.
  static std::wstring TrimEntry(const std::wstring& text);
  // Whether the text is made only of blanks and tabs (or is empty).
  static bool IsBlankEntry(const std::wstring& text);

 protected:
  void InitWindow() override;
  void Notify(kit::NotifyMsg& msg) override;
  std::intptr_t MessageHandler(kit::Message& msg, bool& handled) override;
  void OnFinalMessage(kit::Handle handle) override;

 private:
  template <typename F>
  void CallDelegate(F call);
  void ApplyInsets(kit::Edit* edit, int left);
  void RequestCaptcha();
  void ShowPhoneTab();
  void ShowAccountTab();
  void OnLoginClicked();
  void SubmitAccountTab();
  void SubmitPhoneTab();
  // Return (or a tab character) in an entry box: move on, or submit from the last box.
  void MoveOn(kit::Control* box, bool submitFromLast);
  void FocusLoginAndSubmit();
  void OnTextChanged(kit::Control* box);
  void ShowControl(const wchar_t* name, bool show);
  void SetEnabled(const wchar_t* name, bool enable);
  void EnableButtons(bool enable);

  void OnCaptchaImage(const std::wstring& path);
  void OnQRImage(QRCodeBitmap bitmap);
  void OnQRState(const net::QRCodeState& state);
  void OnQRError(const net::StatusResult& result);
  void OnQRFailed(const std::wstring& message);
  void OnPasswordFailed(const std::wstring& message);
  void OnReset();
  void OnVerificationOutcome(bool passed);

  std::recursive_mutex delegateLock_;
  CLoginUIDelegate* delegate_ = nullptr;
  std::wstring schoolName_;
  bool phoneTab_ = false;
  bool thirdLogin_ = false;
  bool showQR_ = false;
  kit::Control* phoneLayout_ = nullptr;
  kit::Control* fidLayout_ = nullptr;
  kit::Edit* phoneEdit_ = nullptr;
  kit::Edit* phonePwdEdit_ = nullptr;
  kit::Edit* nameEdit_ = nullptr;
  kit::Edit* pwdEdit_ = nullptr;
  kit::Edit* codeEdit_ = nullptr;
  kit::Button* loginBtn_ = nullptr;
};

}  // namespace login
