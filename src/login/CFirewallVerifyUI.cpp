#include "login/CFirewallVerifyUI.h"

#include <mutex>

#include "common/Paths.h"
#include "ui/CHintUI.h"
#include "ui/WindowIds.h"

namespace login {

using namespace kit;

namespace {
std::recursive_mutex& WindowLock() {
  static std::recursive_mutex lock;
  return lock;
}
}  // namespace

CFirewallVerifyUI::CFirewallVerifyUI(VerifyWindowRequest request) : request_(std::move(request)) {}

CFirewallVerifyUI::~CFirewallVerifyUI() = default;

void CFirewallVerifyUI::SetDelegate(CFirewallVerifyUIDelegate* delegate) {
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  delegate_ = delegate;
}

template <typename F>
void CFirewallVerifyUI::CallDelegate(F call) {
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  if (delegate_) call(*delegate_);
}

Handle CFirewallVerifyUI::Create(Handle parent) {
  return CreateCentered(ui::IDW_CAPTCHA, L"IdentifyUI", L"CheckUI.xml", parent, L"");
}

void CFirewallVerifyUI::InitWindow() {
  ApplyDPI();
  ToMaxScreen();  // (0, 0), the primary screen's size, top-most
  for (const wchar_t* name : {L"identify_code_close_btn", L"identify_code_btn", L"identify_code_submit_btn"})
    if (Control* c = FindControl(name)) c->SetHandCursor(true);
  CallDelegate([this](CFirewallVerifyUIDelegate& d) { d.OnFetchVerifyImage(request_.key, request_.pictureUrl); });
}

void CFirewallVerifyUI::OnClick(NotifyMsg& msg) {
  const std::wstring name = msg.sender ? msg.sender->GetName() : std::wstring();
  if (name == L"identify_code_close_btn") {
    CallDelegate([this](CFirewallVerifyUIDelegate& d) { d.OnVerifyClosed(request_.key, false); });
    Close(IDOK);
  } else if (name == L"identify_code_btn") {
    CallDelegate([this](CFirewallVerifyUIDelegate& d) { d.OnFetchVerifyImage(request_.key, request_.pictureUrl); });
  } else if (name == L"identify_code_submit_btn") {
    Control* edit = FindControl(L"identify_code_redit");
    std::wstring code = edit ? edit->GetText() : std::wstring();
    if (code.empty()) {
      ui::ShowHintOwned(L"请输入验证码", handle(), ui::kHintTypeOk);
      return;
    }
    CallDelegate([&](CFirewallVerifyUIDelegate& d) {
      d.OnSubmitVerifyCode(request_.key, request_.verifyUrl, request_.codeParamName, code);
    });
  }
}

std::intptr_t CFirewallVerifyUI::HandleMessage(Message& msg) {
  if (msg.id == WM_VERIFY_IMAGE) {
    const auto* path = msg.Get<std::wstring>();
    if (path && !path->empty() && common::FileExists(*path)) {
      if (Control* button = FindControl(L"identify_code_btn")) button->SetBkImage(*path);
    }
    return 0;
  }
  if (msg.id == WM_VERIFY_RESULT) {
    VerifyResultRecord result;
    if (const auto* r = msg.Get<VerifyResultRecord>()) result = *r;
    if (result.passed) {
      CallDelegate([this](CFirewallVerifyUIDelegate& d) { d.OnVerifyClosed(request_.key, true); });
      Close(IDOK);
    } else {
      ui::ShowHintOwned(result.message, handle(), ui::kHintTypeOk);
    }
    return 0;
  }
  return CTavroExamSystemBaseUI::HandleMessage(msg);
}

void CFirewallVerifyUI::OnFinalMessage(Handle handle) {
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    delegate_ = nullptr;
  }
  CTavroExamSystemBaseUI::OnFinalMessage(handle);
}

}  // namespace login
