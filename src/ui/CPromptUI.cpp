#include "ui/CPromptUI.h"

#include "ui/CTavroExamSystemBaseUI.h"

namespace ui {

using namespace kit;

CPromptUI::CPromptUI(std::wstring text) : text_(std::move(text)) {}

CPromptUI::~CPromptUI() = default;

void CPromptUI::OnCreate() {
  LoadWindowSkin(*this, [this] { InitWindow(); });
}

void CPromptUI::PreparePrompt() {
  SetDPI(GetMainMonitorDPI());
  QRect s = PrimaryScreenRect();
  SetWindowPos(ZOrder::TopMost, 0, 0, s.width(), s.height(), SWP_NOACTIVATE);
  if (Control* info = FindControl(L"HintContentInfo")) {
    info->SetText(text_);
    info->SetToolTip(text_);
  }
}

void CPromptUI::Finish(int result) {
  result_ = result;
  Close(result);
}

std::intptr_t CPromptUI::HandleMessage(Message& msg) {
  if (msg.id == WM_WINDOWPOSCHANGING) {
    // The prompt cannot be hidden; the rest of the change goes ahead.
    if (auto* pos = msg.Get<WindowPos>()) pos->flags &= ~static_cast<unsigned>(SWP_HIDEWINDOW);
  } else if (msg.id == WM_CLOSE) {
    // Out of the way at once (the hide part is refused above, as for any request), then closed.
    SetWindowPos(ZOrder::Bottom, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOACTIVATE);
  }
  return SkinWindow::HandleMessage(msg);
}

std::intptr_t CPromptUI::MessageHandler(Message& msg, bool& handled) {
  if ((msg.id == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN)) ||
      (msg.id == WM_SYSKEYDOWN && (msg.wParam == VK_F4 || msg.wParam == VK_TAB)))
    handled = true;
  return 0;
}

int CPromptUI::OnNcHitTest(QPoint pt) { return CaptionHitTest(*this, pt); }

std::intptr_t CPromptUI::HandleCustomMessage(Message& msg, bool& handled) {
  if (msg.id == WM_DPICHANGED) {
    ApplyDpiChange(*this, msg);
    handled = true;
  } else if (msg.id == WM_LBUTTONDBLCLK) {
    handled = true;
  }
  return 0;
}

}  // namespace ui
