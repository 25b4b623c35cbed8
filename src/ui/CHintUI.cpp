#include "ui/CHintUI.h"

#include "platform/os/Os.h"
#include "ui/CTavroExamSystemBaseUI.h"

namespace ui {

using namespace kit;

namespace {

// The current prompt of each kind: another thread may ask for a prompt while one is shown.
std::mutex g_hintMutex;
CHintUI* g_currentHint = nullptr;
std::mutex g_hintExMutex;
CHintExUI* g_currentHintEx = nullptr;

bool SwallowKey(const Message& msg) {
  if (msg.id == WM_KEYDOWN) return msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN;
  if (msg.id == WM_SYSKEYDOWN) return msg.wParam == VK_F4 || msg.wParam == VK_TAB;
  return false;
}

void CoverScreen(SkinWindow& w) {
  QRect s = PrimaryScreenRect();
  w.SetWindowPos(ZOrder::TopMost, 0, 0, s.width(), s.height(), SWP_NOACTIVATE);
}

// Shared message rules of both prompts; true when the message was consumed.
bool PromptMessage(SkinWindow& w, Message& msg) {
  if (msg.id == WM_WINDOWPOSCHANGING) {
    if (auto* pos = msg.Get<WindowPos>()) pos->flags &= ~static_cast<unsigned>(SWP_HIDEWINDOW);
    return false;  // the rest of the change goes ahead
  }
  if (msg.id == WM_CLOSE) {
    // Out of the way at once (the hide part is refused above, as for any request), then closed.
    w.SetWindowPos(ZOrder::Bottom, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOACTIVATE);
  }
  return false;
}

template <typename T>
int RunRegistered(T& hint, Handle parent, std::mutex& mutex, T*& current, int& result) {
  if (!hint.CreateSkinWindow(parent, L"HintUI", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW)) return 0;
  T* previous;
  {
    std::lock_guard<std::mutex> lock(mutex);
    previous = current;
    current = &hint;
  }
  hint.ShowModal();
  {
    std::lock_guard<std::mutex> lock(mutex);
    // A prompt shown while this one ran has ended already; the one before comes back.
    if (current == &hint) current = (previous && IsWindow(previous->handle())) ? previous : nullptr;
  }
  return result;
}

}  // namespace

// ---------------------------------------------------------------- CHintUI

CHintUI::CHintUI(std::wstring text, int type) : text_(std::move(text)), type_(type) {}

CHintUI::~CHintUI() {
  {
    std::lock_guard<std::mutex> lock(g_hintMutex);
    if (g_currentHint == this) g_currentHint = nullptr;
  }
  Destroy();
}

int CHintUI::Run(Handle parent) { return RunRegistered(*this, parent, g_hintMutex, g_currentHint, result_); }

CHintUI* CHintUI::Current() {
  std::lock_guard<std::mutex> lock(g_hintMutex);
  return g_currentHint;
}

void CHintUI::CloseCurrent() {
  std::lock_guard<std::mutex> lock(g_hintMutex);
  if (g_currentHint) g_currentHint->Close(kHintClosedOtherwise);
}

void CHintUI::OnCreate() {
  LoadWindowSkin(*this, [this] { InitWindow(); });
}

void CHintUI::InitWindow() {
  SetDPI(GetMainMonitorDPI());
  CoverScreen(*this);
  if (Control* info = FindControl(L"HintContentInfo")) {
    info->SetText(text_);
    info->SetToolTip(text_);
  }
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
  if (msg.id == WM_DPICHANGED) {
    ApplyDpiChange(*this, msg);
    handled = true;
  } else if (msg.id == WM_LBUTTONDBLCLK) {
    handled = true;
  }
  return 0;
}

// ---------------------------------------------------------------- CHintExUI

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

int ShowHintEx(const std::wstring& text, Handle parent) {
  CHintExUI::CloseCurrent();
  CHintExUI hint(text);
  return hint.Run(parent);
}

}  // namespace ui
