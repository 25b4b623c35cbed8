#include "browser/LockCover.h"

#include "platform/kit/Control.h"

namespace browser {

bool LockCover::Cover(kit::Handle examWindow, const std::string& reason) {
  kit::Window* exam = kit::FromHandle(examWindow);
  auto* examSkin = dynamic_cast<kit::SkinWindow*>(exam);
  if (!examSkin) return false;
  if (!kit::IsWindow(handle())) {
    if (!CreateSkinWindow(examWindow, L"", 0, 0)) return false;
    if (!MakeSurfaceChildOf(examWindow)) return false;
    SetStyle(GetStyle() | kit::WS_CHILD);
  }
  if (kit::Control* line = FindControl(L"cover_reason")) {
    line->SetText(reason == "keyboard" ? L"键盘已被其他程序占用，正在取回" : L"考试窗口被其他程序改变，正在复原");
  }
  const QRect area = examSkin->GetClientRect();
  SetWindowPos(kit::ZOrder::Top, 0, 0, area.width(), area.height(), kit::SWP_SHOWWINDOW | kit::SWP_NOACTIVATE);
  return true;
}

void LockCover::Uncover() {
  if (kit::IsWindow(handle())) ShowWindow(false, false);
}

}  // namespace browser
