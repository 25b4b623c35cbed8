#include "ui/CHintExUI.h"

#include "platform/os/Os.h"
#include "ui/CTavroExamSystemBaseUI.h"

namespace ui {

using namespace kit;
using namespace hint_detail;

namespace {
// The CHintExUI shown now: another thread may ask for a prompt while one is shown.
std::mutex g_hintExMutex;
CHintExUI* g_currentHintEx = nullptr;
}  // namespace

CHintExUI::CHintExUI(std::wstring text) : text_(std::move(text)) {}

CHintExUI::~CHintExUI() {
  {
    std::lock_guard<std::mutex> lock(g_hintExMutex);
    if (g_currentHintEx == this) g_currentHintEx = nullptr;
  }
  Destroy();
}

int CHintExUI::Run(Handle parent) {
  return RunRegistered(*this, parent, g_hintExMutex, g_currentHintEx, result_);
}

CHintExUI* CHintExUI::Current() {
  std::lock_guard<std::mutex> lock(g_hintExMutex);
  return g_currentHintEx;
}

void CHintExUI::CloseCurrent() {
  std::lock_guard<std::mutex> lock(g_hintExMutex);
  if (g_currentHintEx) g_currentHintEx->Close(kHintClosedOtherwise);
}

void CHintExUI::OnCreate() {
  LoadWindowSkin(*this, [this] { InitWindow(); });
}

void CHintExUI::InitWindow() {
  SetDPI(GetMainMonitorDPI());
  CoverScreen(*this);
  if (Control* info = FindControl(L"HintContentInfo")) {
    info->SetText(text_);
    info->SetToolTip(text_);
  }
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
  if (msg.id == WM_DPICHANGED) {
    ApplyDpiChange(*this, msg);
    handled = true;
  } else if (msg.id == WM_LBUTTONDBLCLK) {
    handled = true;
  }
  return 0;
}

int ShowHintEx(const std::wstring& text, Handle parent) {
  CHintExUI::CloseCurrent();
  CHintExUI hint(text);
  return hint.Run(parent);
}

}  // namespace ui
