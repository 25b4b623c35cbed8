#include "ui/CHintUI.h"

#include "ui/CurrentPrompt.h"

namespace ui {

using namespace kit;

namespace {
CurrentPrompt<CHintUI> g_currentHint;
}  // namespace

CHintUI::CHintUI(std::wstring text, int type) : CPromptUI(std::move(text)), type_(type) {}

CHintUI::~CHintUI() {
  g_currentHint.Forget(this);
  Destroy();
}

int CHintUI::Run(Handle parent) { return g_currentHint.Run(*this, parent); }

CHintUI* CHintUI::Current() { return g_currentHint.Get(); }

void CHintUI::CloseCurrent() { g_currentHint.Close(); }

void CHintUI::InitWindow() {
  PreparePrompt();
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
  if (name == L"HintOkBtn" || name == L"HintOnlyOkBtn") Finish(kHintOk);
  else if (name == L"HintCancleBtn") Finish(kHintCancel);
  else if (name == L"HintCloseBtn") Finish(kHintClose);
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
