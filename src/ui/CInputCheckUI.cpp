#include "ui/CInputCheckUI.h"

#include "ui/CInputMethodManage.h"
#include "ui/WindowIds.h"

namespace ui {

using namespace kit;

CInputCheckUI::CInputCheckUI(CInputCheckUIDelegate* delegate, std::function<bool()> check)
    : delegate_(delegate), check_(std::move(check)) {
  if (!check_) check_ = [] { return CInputMethodManage::Instance().RunInputCheck(); };
}

CInputCheckUI::~CInputCheckUI() { worker_.Stop(); }

Handle CInputCheckUI::Create(Handle coordinator) {
  return CreateCentered(IDW_INPUT_CHECK, L"InputCheckUI", L"InputCheckUI.xml", coordinator, L"");
}

void CInputCheckUI::InitWindow() {
  ApplyDPI();
  CenterWindow();
  Handle self = handle();
  std::function<bool()> check = check_;
  worker_.Start([self, check](common::WindowWorker::Context& worker) {
    bool ok = check();
    worker.Report([&] { PostMessage(self, WM_INPUT_CHECK_RESULT, ok ? 0 : 1); });
  });
}

std::intptr_t CInputCheckUI::HandleMessage(Message& msg) {
  if (msg.id == WM_INPUT_CHECK_RESULT) {
    if (msg.wParam == 0) {
      if (delegate_) delegate_->OnInputCheckFinished(true);
    } else if (msg.wParam == 1) {
      if (Control* init = FindControl(L"init_vlayout")) init->SetVisible(false);
      if (Control* err = FindControl(L"err_vlayout")) err->SetVisible(true);
      if (widget()) widget()->update();
    }
    return 0;
  }
  return CTavroExamSystemBaseUI::HandleMessage(msg);
}

void CInputCheckUI::OnClick(NotifyMsg& msg) {
  if (!msg.sender || !delegate_) return;
  const std::wstring& name = msg.sender->GetName();
  if (name == L"check_jump_btn") {
    delegate_->OnInputCheckFinished(true);
  } else if (name == L"check_exit_btn") {
    delegate_->OnInputCheckFinished(false);
  }
}

void CInputCheckUI::OnFinalMessage(Handle handle) {
  worker_.Stop();
  CTavroExamSystemBaseUI::OnFinalMessage(handle);
}

}  // namespace ui
