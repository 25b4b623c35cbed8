#include "login/CLoginUI.h"

#include "common/Paths.h"
#include "common/Settings.h"
#include "login/CQRCodeUI.h"
#include "platform/kit/MessageBox.h"
#include "ui/IsSysClose.h"
#include "ui/WindowIds.h"

namespace login {

using namespace kit;

namespace {
constexpr const wchar_t* kEmptyName = L"用户名不能为空！";
constexpr const wchar_t* kEmptyPassword = L"密码不能为空！";
constexpr const wchar_t* kEmptyCode = L"验证码不能为空！";
constexpr const wchar_t* kCodeButtonDefault = L"re_button.png";

std::wstring TrimChar(const std::wstring& text, wchar_t c) {
  size_t begin = text.find_first_not_of(c);
  if (begin == std::wstring::npos) return std::wstring();
  size_t end = text.find_last_not_of(c);
  return text.substr(begin, end - begin + 1);
}
}  // namespace

CLoginUI::CLoginUI() : showQR_(common::Settings::Instance().GetInt(L"login", L"show_qr", 0, 0, 1) != 0) {}

CLoginUI::~CLoginUI() = default;

void CLoginUI::SetDelegate(CLoginUIDelegate* delegate) {
  std::lock_guard<std::recursive_mutex> lock(delegateLock_);
  delegate_ = delegate;
}

template <typename F>
void CLoginUI::CallDelegate(F call) {
  std::lock_guard<std::recursive_mutex> lock(delegateLock_);
  if (delegate_) call(*delegate_);
}

std::wstring CLoginUI::TrimEntry(const std::wstring& text) { return TrimChar(TrimChar(text, L' '), L'\t'); }

bool CLoginUI::IsBlankEntry(const std::wstring& text) { return text.find_first_not_of(L" \t") == std::wstring::npos; }

void CLoginUI::ShowControl(const wchar_t* name, bool show) {
  if (Control* c = FindControl(name)) c->SetVisible(show);
}

void CLoginUI::SetEnabled(const wchar_t* name, bool enable) {
  if (Control* c = FindControl(name)) c->SetEnabled(enable);
}

void CLoginUI::EnableButtons(bool enable) {
  SetEnabled(L"yzm_btn", enable);
  SetEnabled(L"userLoginBtn", enable);
}

void CLoginUI::ApplyInsets(Edit* edit, int left) {
  if (!edit) return;
  edit->SetTextPadding(Insets{left, 15, 1, 1});  // 96-DPI units, scaled by the window's DPI
  edit->SetWantTab(false);
  edit->SetWantReturn(false);
}

void CLoginUI::InitWindow() {
  bool hasDelegate;
  {
    std::lock_guard<std::recursive_mutex> lock(delegateLock_);
    hasDelegate = delegate_ != nullptr;
  }
  if (!hasDelegate) {
    ShowMessageBox(L"登录界面代理对象没有设置", L"提示", MessageBoxIcon::Information);
    return;
  }
  ApplyDPI();
  if (Control* label = FindControl(L"fid_name_label")) {
    label->SetText(schoolName_);
    label->SetToolTip(schoolName_);
  }
  phoneLayout_ = FindControl(L"phone_detail_layout");
  fidLayout_ = FindControl(L"fid_detail_layout");
  phoneEdit_ = Find<Edit>(L"phone_redit");
  phonePwdEdit_ = Find<Edit>(L"phone_pwd_redit");
  nameEdit_ = Find<Edit>(L"uname_redit");
  pwdEdit_ = Find<Edit>(L"pwd_redit");
  codeEdit_ = Find<Edit>(L"yzm_redit");
  loginBtn_ = Find<Button>(L"userLoginBtn");
  for (Edit* e : {phoneEdit_, phonePwdEdit_, nameEdit_, pwdEdit_}) ApplyInsets(e, 50);
  if (thirdLogin_) {
    ShowControl(L"yzm_space_hlayout", false);
    ShowControl(L"yzm_hlayout", false);
    if (fidLayout_) fidLayout_->SetFixedHeight(120);
  } else {
    ApplyInsets(codeEdit_, 20);
    RequestCaptcha();
  }
  ShowControl(L"scan_space", showQR_);
  ShowControl(L"scan_column", showQR_);
}

void CLoginUI::RequestCaptcha() {
  EnableButtons(false);
  CallDelegate([](CLoginUIDelegate& d) { d.OnRefreshCaptcha(); });
}

void CLoginUI::Notify(NotifyMsg& msg) {
  const std::wstring name = msg.sender ? msg.sender->GetName() : std::wstring();
  if (msg.type == "windowinit") {
    CallDelegate([](CLoginUIDelegate& d) { d.OnLoginWindowInit(); });
    if (showQR_) CallDelegate([](CLoginUIDelegate& d) { d.OnRestartQRLogin(false); });
  } else if (msg.type == "click") {
    if (name == L"phone_opt" && !phoneTab_) ShowPhoneTab();
    else if (name == L"fid_opt" && phoneTab_) ShowAccountTab();
    else if (name == L"userLoginBtn") OnLoginClicked();
    else if (name == L"yzm_btn") RequestCaptcha();
    else if (name == L"LogoutBtn") CallDelegate([](CLoginUIDelegate& d) { d.OnQuit(); });
    else if (name == L"return_scan_login_btn") CallDelegate([](CLoginUIDelegate& d) { d.OnRestartQRLogin(true); });
  } else if (msg.type == "return") {
    MoveOn(msg.sender, true);
  } else if (msg.type == "textchanged") {
    OnTextChanged(msg.sender);
  }
  CTavroExamSystemBaseUI::Notify(msg);
}

std::intptr_t CLoginUI::MessageHandler(Message& msg, bool& handled) {
  // Return in an entry box moves on (the base swallows it everywhere else).
  if (msg.id == WM_KEYDOWN && msg.wParam == VK_RETURN) {
    handled = true;
    MoveOn(GetFocus(), true);
    return 0;
  }
  return CTavroExamSystemBaseUI::MessageHandler(msg, handled);
}

void CLoginUI::ShowPhoneTab() {
  if (phoneLayout_) phoneLayout_->SetVisible(true);
  if (fidLayout_) fidLayout_->SetVisible(false);
  if (Control* tab = FindControl(L"select_lebel")) tab->SetBkImage(L"tab_1.png");
  if (phoneEdit_) {
    phoneEdit_->SetText(L"");
    phoneEdit_->SetFocus();
  }
  if (phonePwdEdit_) phonePwdEdit_->SetText(L"");
  if (Control* hint = FindControl(L"hint_label")) hint->SetText(L"");
  phoneTab_ = true;
}

void CLoginUI::ShowAccountTab() {
  if (phoneLayout_) phoneLayout_->SetVisible(false);
  if (fidLayout_) fidLayout_->SetVisible(true);
  if (Control* tab = FindControl(L"select_lebel")) tab->SetBkImage(L"tab_2.png");
  if (nameEdit_) {
    nameEdit_->SetText(L"");
    nameEdit_->SetFocus();
  }
  if (pwdEdit_) pwdEdit_->SetText(L"");
  if (codeEdit_) codeEdit_->SetText(L"");
  if (!thirdLogin_) RequestCaptcha();
  if (Control* hint = FindControl(L"hint_label")) hint->SetText(L"");
  phoneTab_ = false;
}

void CLoginUI::OnLoginClicked() {
  if (loginBtn_) loginBtn_->SetEnabled(false);
  if (Control* hint = FindControl(L"hint_label")) hint->SetText(L"");
  if (phoneTab_) SubmitPhoneTab();
  else SubmitAccountTab();
}

void CLoginUI::SubmitAccountTab() {
  std::wstring name = nameEdit_ ? nameEdit_->GetText() : L"";
  std::wstring password = pwdEdit_ ? pwdEdit_->GetText() : L"";
  std::wstring code = codeEdit_ && !thirdLogin_ ? codeEdit_->GetText() : L"";
  // A value of blanks and tabs only is as empty as no value (it would be empty once trimmed).
  const wchar_t* problem = nullptr;
  Edit* focus = nullptr;
  if (IsBlankEntry(name)) problem = kEmptyName, focus = nameEdit_;
  else if (IsBlankEntry(password)) problem = kEmptyPassword, focus = pwdEdit_;
  else if (!thirdLogin_ && IsBlankEntry(code)) problem = kEmptyCode, focus = codeEdit_;
  if (problem) {
    SetEnabled(L"userLoginBtn", true);
    SetEnabled(L"yzm_btn", true);
    if (Control* hint = FindControl(L"hint_label")) hint->SetText(problem);
    if (focus) focus->SetFocus();
    return;
  }
  name = TrimEntry(name);
  password = TrimEntry(password);
  code = TrimEntry(code);
  CallDelegate([&](CLoginUIDelegate& d) { d.OnCodeLogin(name, password, code); });
}

void CLoginUI::SubmitPhoneTab() {
  std::wstring phone = phoneEdit_ ? phoneEdit_->GetText() : L"";
  std::wstring password = phonePwdEdit_ ? phonePwdEdit_->GetText() : L"";
  const wchar_t* problem = nullptr;
  if (IsBlankEntry(phone)) problem = kEmptyName;
  else if (IsBlankEntry(password)) problem = kEmptyPassword;
  if (problem) {
    SetEnabled(L"userLoginBtn", true);
    if (Control* hint = FindControl(L"hint_label")) hint->SetText(problem);
    Edit* focus = IsBlankEntry(phone) ? phoneEdit_ : phonePwdEdit_;
    if (focus) focus->SetFocus();
    return;
  }
  phone = TrimEntry(phone);
  password = TrimEntry(password);
  CallDelegate([&](CLoginUIDelegate& d) { d.OnPhoneLogin(phone, password); });
}

void CLoginUI::FocusLoginAndSubmit() {
  if (loginBtn_) loginBtn_->SetFocus();
  if (!phoneTab_) SetEnabled(L"yzm_btn", false);
  OnLoginClicked();
}

void CLoginUI::MoveOn(Control* box, bool submitFromLast) {
  if (!box) return;
  Control* next = nullptr;
  bool last = false;
  if (box == phoneEdit_) next = phonePwdEdit_;
  else if (box == phonePwdEdit_) last = true;
  else if (box == nameEdit_) next = pwdEdit_;
  else if (box == pwdEdit_) {
    if (thirdLogin_) last = true;
    else next = codeEdit_;
  } else if (box == codeEdit_) last = true;
  else return;
  if (next) {
    next->SetFocus();
  } else if (last) {
    if (submitFromLast) FocusLoginAndSubmit();
    else if (loginBtn_) loginBtn_->SetFocus();
  }
}

void CLoginUI::OnTextChanged(Control* box) {
  auto* edit = dynamic_cast<Edit*>(box);
  if (!edit) return;
  std::wstring text = edit->GetText();
  size_t tab = text.find(L'\t');
  if (tab == std::wstring::npos) return;
  // A pasted tab ends the entry and moves on, like the tab key would.
  edit->SetText(text.substr(0, tab));
  MoveOn(edit, false);
}

std::intptr_t CLoginUI::HandleMessage(Message& msg) {
  if (ui::IsSysClose(msg)) {
    CallDelegate([](CLoginUIDelegate& d) { d.OnQuit(); });
    return 0;
  }
  switch (msg.id) {
    case WM_LOGIN_CAPTCHA_IMAGE:
      OnCaptchaImage(msg.Get<std::wstring>() ? *msg.Get<std::wstring>() : std::wstring());
      return 0;
    case WM_LOGIN_QR_IMAGE:
      if (auto* bitmap = msg.Get<QRCodeBitmap>()) OnQRImage(std::move(*bitmap));
      return 0;
    case WM_LOGIN_QR_STATE:
      if (auto* state = msg.Get<net::QRCodeState>()) OnQRState(*state);
      return 0;
    case WM_LOGIN_QR_ERROR:
      if (auto* result = msg.Get<net::StatusResult>()) OnQRError(*result);
      return 0;
    case WM_LOGIN_QR_FAILED:
      OnQRFailed(msg.Get<std::wstring>() ? *msg.Get<std::wstring>() : std::wstring());
      return 0;
    case WM_LOGIN_PASSWORD_FAILED:
      OnPasswordFailed(msg.Get<std::wstring>() ? *msg.Get<std::wstring>() : std::wstring());
      return 0;
    case WM_LOGIN_HIDE:
      SetKeepVisible(false);
      ShowWindow(false, false);
      return 0;
    case WM_LOGIN_RESHOW:
      OnReset();
      return 0;
    case ui::WM_CAPTCHA_RESULT:
      OnVerificationOutcome(msg.lParam != 0);
      return 0;
    default:
      return CTavroExamSystemBaseUI::HandleMessage(msg);
  }
}

void CLoginUI::OnCaptchaImage(const std::wstring& path) {
  EnableButtons(true);
  if (Control* button = FindControl(L"yzm_btn"))
    button->SetBkImage(!path.empty() && common::FileExists(path) ? path : kCodeButtonDefault);
}

void CLoginUI::OnQRImage(QRCodeBitmap bitmap) {
  EnableButtons(true);
  ShowControl(L"show_qcode_main_layout", true);
  ShowControl(L"show_scan_loading_main_layout", false);
  ShowControl(L"scan_err_hint", false);
  auto* parent = Find<Container>(L"qcode_vlayout");
  if (!parent) return;
  parent->RemoveAll();
  parent->Add(new CQRCodeUI(std::move(bitmap)));
  parent->NeedUpdate();
}

void CLoginUI::OnQRState(const net::QRCodeState& state) {
  if (state.type == 2) return;  // no change
  ShowControl(L"show_qcode_main_layout", false);
  ShowControl(L"show_scan_loading_main_layout", true);
  ShowControl(L"code_status_layout", true);
  ShowControl(L"return_scan_login_btn", true);
  ShowControl(L"code_result_layout", false);
  ShowControl(L"scan_err_hint", false);
  ShowControl(L"login_hint_label", false);
  Control* hint = FindControl(L"login_hint_label");
  Control* error = FindControl(L"scan_err_hint");
  if (state.status) {
    if (hint) {
      hint->SetText(L"正在登录...");
      hint->SetToolTip(L"正在登录...");
      hint->SetVisible(true);
    }
    ShowControl(L"return_scan_login_btn", false);
    CallDelegate([](CLoginUIDelegate& d) { d.OnQRConfirmed(); });
    return;
  }
  if (!state.headPicPath.empty() && common::FileExists(state.headPicPath)) {
    if (Control* head = FindControl(L"head_label")) head->SetBkImage(state.headPicPath);
  }
  if (!state.realname.empty()) {
    if (Control* name = FindControl(L"name_label")) {
      name->SetText(state.realname);
      name->SetToolTip(state.realname);
    }
  }
  auto showError = [error](const wchar_t* text) {
    if (!error) return;
    error->SetText(text);
    error->SetVisible(true);
  };
  switch (state.type) {
    case -1:
      showError(L"验证失败");
      break;
    case 1:
      showError(L"二维码失效");
      break;
    case 3:
      EnableButtons(false);
      break;
    case 4:
      if (hint) {
        hint->SetText(L"登录确定取消");
        hint->SetVisible(true);
      }
      EnableButtons(true);
      break;
    default:
      break;
  }
}

void CLoginUI::OnQRError(const net::StatusResult& result) {
  EnableButtons(true);
  if (result.ok) return;
  ShowControl(L"show_qcode_main_layout", false);
  ShowControl(L"code_status_layout", false);
  ShowControl(L"show_scan_loading_main_layout", true);
  ShowControl(L"code_result_layout", true);
  ShowControl(L"return_scan_login_btn", true);
  if (Control* text = FindControl(L"login_hint_label2")) {
    text->SetText(result.message + L"{y 20}");
    text->SetToolTip(result.message);
  }
}

void CLoginUI::OnQRFailed(const std::wstring& message) {
  EnableButtons(true);
  ShowControl(L"show_qcode_main_layout", false);
  ShowControl(L"login_hint_label", false);
  ShowControl(L"show_scan_loading_main_layout", true);
  ShowControl(L"code_status_layout", true);
  ShowControl(L"return_scan_login_btn", true);
  ShowControl(L"code_result_layout", false);
  if (Control* error = FindControl(L"scan_err_hint")) {
    error->SetText(message);
    error->SetToolTip(message);
    error->SetVisible(true);
  }
}

void CLoginUI::OnPasswordFailed(const std::wstring& message) {
  if (Control* hint = FindControl(L"hint_label")) hint->SetText(message);
  if (codeEdit_) codeEdit_->SetText(L"");
  Edit* focus = phoneTab_ ? phoneEdit_ : nameEdit_;
  if (focus) focus->SetFocus();
  if (!thirdLogin_) RequestCaptcha();
  else SetEnabled(L"userLoginBtn", true);
  // The code or phone login ended the QR poll: the QR column gets a live code again.
  if (showQR_) CallDelegate([](CLoginUIDelegate& d) { d.OnRestartQRLogin(true); });
}

void CLoginUI::OnReset() {
  SetKeepVisible(true);
  EnableButtons(true);
  if (auto* fid = Find<Option>(L"fid_opt")) fid->Selected(true, false);
  phoneTab_ = true;  // ShowAccountTab switches from whatever was shown
  ShowAccountTab();
  ApplyInsets(nameEdit_, 50);
  ShowWindow(true, true);
  SetWindowPos(ZOrder::Top, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CLoginUI::OnVerificationOutcome(bool passed) {
  if (passed) OnLoginClicked();
  else SetEnabled(L"userLoginBtn", true);
}

void CLoginUI::OnFinalMessage(Handle handle) {
  {
    std::lock_guard<std::recursive_mutex> lock(delegateLock_);
    delegate_ = nullptr;
  }
  CTavroExamSystemBaseUI::OnFinalMessage(handle);
}

}  // namespace login
