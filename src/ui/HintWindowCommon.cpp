#include "ui/HintWindowCommon.h"

#include "ui/CTavroExamSystemBaseUI.h"

namespace ui::hint_detail {

using namespace kit;

bool SwallowKey(const Message& msg) {
  if (msg.id == WM_KEYDOWN) return msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN;
  if (msg.id == WM_SYSKEYDOWN) return msg.wParam == VK_F4 || msg.wParam == VK_TAB;
  return false;
}

void CoverScreen(SkinWindow& w) {
  QRect s = PrimaryScreenRect();
  w.SetWindowPos(ZOrder::TopMost, 0, 0, s.width(), s.height(), SWP_NOACTIVATE);
}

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

void PreparePrompt(SkinWindow& w, const std::wstring& text) {
  w.SetDPI(GetMainMonitorDPI());
  CoverScreen(w);
  if (Control* info = w.FindControl(L"HintContentInfo")) {
    info->SetText(text);
    info->SetToolTip(text);
  }
}

std::intptr_t PromptCustomMessage(SkinWindow& w, Message& msg, bool& handled) {
  if (msg.id == WM_DPICHANGED) {
    ApplyDpiChange(w, msg);
    handled = true;
  } else if (msg.id == WM_LBUTTONDBLCLK) {
    handled = true;
  }
  return 0;
}

}  // namespace ui::hint_detail
