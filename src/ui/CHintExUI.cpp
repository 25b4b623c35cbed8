#include "ui/CHintExUI.h"

#include "platform/os/Os.h"
#include "ui/CTavroExamSystemBaseUI.h"

namespace ui {

using namespace kit;
using namespace hint_detail;

namespace {
CurrentPrompt<CHintExUI> g_currentHintEx;
}  // namespace

CHintExUI::CHintExUI(std::wstring text) : text_(std::move(text)) {}

CHintExUI::~CHintExUI() {
  g_currentHintEx.Forget(this);
  Destroy();
}

int CHintExUI::Run(Handle parent) { return g_currentHintEx.Run(*this, parent, result_); }

CHintExUI* CHintExUI::Current() { return g_currentHintEx.Get(); }

void CHintExUI::CloseCurrent() { g_currentHintEx.Close(); }

void CHintExUI::OnCreate() {
  LoadWindowSkin(*this, [this] { InitWindow(); });
}

void CHintExUI::InitWindow() {
  PreparePrompt(*this, text_);
  for (const wchar_t* n : {L"ok_btn", L"cancle_btn"})
    if (Control* b = FindControl(n)) b->SetHandCursor(true);
}

void CHintExUI::OnClick(NotifyMsg& msg) {
  const std::wstring& name = msg.sender->GetName();
  if (name == L"ok_btn") result_ = kHintOk;
  else if (name == L"cancle_btn") result_ = kHintCancel;
  else return;
  Close(result_);
}

std::intptr_t CHintExUI::HandleMessage(Message& msg) {
  if (PromptMessage(*this, msg)) return 0;
  return SkinWindow::HandleMessage(msg);
}

std::intptr_t CHintExUI::MessageHandler(Message& msg, bool& handled) {
  if (SwallowKey(msg)) handled = true;
  return 0;
}

int CHintExUI::OnNcHitTest(QPoint pt) { return CaptionHitTest(*this, pt); }

std::intptr_t CHintExUI::HandleCustomMessage(Message& msg, bool& handled) {
  return PromptCustomMessage(*this, msg, handled);
}

int ShowHintEx(const std::wstring& text, Handle parent) {
  CHintExUI::CloseCurrent();
  CHintExUI hint(text);
  return hint.Run(parent);
}

}  // namespace ui
