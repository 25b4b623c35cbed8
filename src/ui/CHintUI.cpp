#include "ui/CHintUI.h"

#include "platform/os/Os.h"
#include "ui/CTavroExamSystemBaseUI.h"

namespace ui {

using namespace kit;
using namespace hint_detail;

namespace {
CurrentPrompt<CHintUI> g_currentHint;
}  // namespace

CHintUI::CHintUI(std::wstring text, int type) : text_(std::move(text)), type_(type) {}

CHintUI::~CHintUI() {
  g_currentHint.Forget(this);
  Destroy();
}

int CHintUI::Run(Handle parent) { return g_currentHint.Run(*this, parent, result_); }

CHintUI* CHintUI::Current() { return g_currentHint.Get(); }

void CHintUI::CloseCurrent() { g_currentHint.Close(); }

void CHintUI::OnCreate() {
  LoadWindowSkin(*this, [this] { InitWindow(); });
}

void CHintUI::InitWindow() {
  PreparePrompt(*this, text_);
  Control* close = FindControl(L"HintCloseBtn");
  Control* one = FindControl(L"one_btn_layout");
  Control* two = FindControl(L"two_btn_layout");
  Control* onlyOk = FindControl(L"HintOnlyOkBtn");
  Control* ok = FindControl(L"HintOkBtn");
  Control* cancel = FindControl(L"HintCancleBtn");
  auto show = [](Control* c, bool v) {
    if (c) c->SetVisible(v);
  };
  switch (type_) {
    case kHintTypeOk:
      show(close, false);
      show(one, true);
      show(two, false);
      break;
    case kHintTypeOkCancel:
      show(close, true);
      show(one, false);
      show(two, true);
      break;
    case kHintTypeExitNow:
      show(close, false);
      show(one, true);
      show(two, false);
      if (onlyOk) {
        onlyOk->SetText(L"立即退出");
        onlyOk->SetFixedWidth(100);
      }
      break;
    case kHintTypeYesNo:
      show(close, false);
      show(one, false);
      show(two, true);
      if (ok) ok->SetText(L"是");
      if (cancel) cancel->SetText(L"否");
      break;
    default:
      show(close, true);
      break;
  }
  for (Control* b : {close, onlyOk, ok, cancel})
    if (b && b->IsVisibleInTree()) b->SetHandCursor(true);
}

void CHintUI::OnClick(NotifyMsg& msg) {
  const std::wstring& name = msg.sender->GetName();
  if (name == L"HintOkBtn" || name == L"HintOnlyOkBtn") result_ = kHintOk;
  else if (name == L"HintCancleBtn") result_ = kHintCancel;
  else if (name == L"HintCloseBtn") result_ = kHintClose;
  else return;
  Close(result_);
}

std::intptr_t CHintUI::HandleMessage(Message& msg) {
  if (PromptMessage(*this, msg)) return 0;
  return SkinWindow::HandleMessage(msg);
}

std::intptr_t CHintUI::MessageHandler(Message& msg, bool& handled) {
  if (SwallowKey(msg)) handled = true;
  return 0;
}

int CHintUI::OnNcHitTest(QPoint pt) { return CaptionHitTest(*this, pt); }

std::intptr_t CHintUI::HandleCustomMessage(Message& msg, bool& handled) {
  return PromptCustomMessage(*this, msg, handled);
}

// ---------------------------------------------------------------- show operations

int ShowHint(const std::wstring& text, int type) {
  CHintUI::CloseCurrent();
  CHintUI hint(text, type);
  return hint.Run(0);
}

int ShowHintOwned(const std::wstring& text, Handle parent, int type) {
  CHintUI hint(text, type);
  return hint.Run(parent);
}

}  // namespace ui
