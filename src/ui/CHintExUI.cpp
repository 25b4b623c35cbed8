#include "ui/CHintExUI.h"

#include "ui/CurrentPrompt.h"

namespace ui {

using namespace kit;

namespace {
CurrentPrompt<CHintExUI> g_currentHintEx;
}  // namespace

CHintExUI::CHintExUI(std::wstring text) : CPromptUI(std::move(text)) {}

CHintExUI::~CHintExUI() {
  g_currentHintEx.Forget(this);
  Destroy();
}

int CHintExUI::Run(Handle parent) { return g_currentHintEx.Run(*this, parent); }

CHintExUI* CHintExUI::Current() { return g_currentHintEx.Get(); }

void CHintExUI::CloseCurrent() { g_currentHintEx.Close(); }

void CHintExUI::InitWindow() {
  PreparePrompt();
  for (const wchar_t* n : {L"ok_btn", L"cancle_btn"})
    if (Control* b = FindControl(n)) b->SetHandCursor(true);
}

void CHintExUI::OnClick(NotifyMsg& msg) {
  const std::wstring& name = msg.sender->GetName();
  if (name == L"ok_btn") Finish(kHintOk);
  else if (name == L"cancle_btn") Finish(kHintCancel);
}

int ShowHintEx(const std::wstring& text, Handle parent) {
  CHintExUI::CloseCurrent();
  CHintExUI hint(text);
  return hint.Run(parent);
}

}  // namespace ui
