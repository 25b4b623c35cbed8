#include "ui/CTavroExamSystemBaseUI.h"

#include <cstdio>
#include <cstdlib>

#include "common/Strings.h"
#include "platform/kit/MessageBox.h"
#include "platform/kit/Resource.h"
#include "platform/os/Os.h"
#include "ui/WindowIds.h"

namespace ui {

using namespace kit;

bool LoadWindowSkin(SkinWindow& window, const std::function<void()>& init) {
  // 1. No caption or border: the skin draws the whole window.
  window.SetStyle((window.GetStyle() & 0xFF3FFFFFu) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  // 3. The skin source.
  std::shared_ptr<SkinArchive> archive;
  switch (GetResourceType()) {
    case kResourceZip:
      archive = SkinArchive::FromZipFile(GetResourcePath() + GetResourceZipFile());
      break;
    case kResourceZipResource: {
      ResourceBytes bytes = FindResource(kSkinResourceName, kSkinResourceType);
      if (!bytes) return false;
      archive = SkinArchive::Default();
      break;
    }
    default:
      archive = SkinArchive::Default();
      break;
  }
  if (!archive) return false;
  window.SetArchive(archive);
  // 4. The layout.
  std::wstring error;
  Control* root = window.BuildLayout(window.GetSkinFile(), &error, true);
  if (!root) {
    // 5. A broken skin cannot be worked around: the program ends.
    os::DebugOutput("LoadWindowSkin | " + common::WideToUtf8(error) + "\n");
    ShowMessageBox(L"加载资源文件失败", L"Duilib", MessageBoxIcon::Error);
    std::fflush(nullptr);
    std::_Exit(1);
  }
  // 6.
  window.AttachLayout(root);
  if (init) init();
  return true;
}

int CaptionHitTest(const SkinWindow& window, QPoint pt) {
  QRect rc = window.GetClientRect();
  if (!window.IsZoomed()) {
    Insets box = window.GetSizeBox();
    int l = window.Scale(box.left), t = window.Scale(box.top), r = window.Scale(box.right),
        b = window.Scale(box.bottom);
    if (pt.y() < rc.top() + t) {
      if (pt.x() < rc.left() + l) return HTTOPLEFT;
      if (pt.x() > rc.right() - r) return HTTOPRIGHT;
      return HTTOP;
    }
    if (pt.y() > rc.bottom() - b) {
      if (pt.x() < rc.left() + l) return HTBOTTOMLEFT;
      if (pt.x() > rc.right() - r) return HTBOTTOMRIGHT;
      return HTBOTTOM;
    }
    if (pt.x() < rc.left() + l) return HTLEFT;
    if (pt.x() > rc.right() - r) return HTRIGHT;
  }
  Insets cap = window.GetCaption();
  QRect caption(QPoint(rc.left() + window.Scale(cap.left), rc.top() + window.Scale(cap.top)),
                QPoint(rc.right() - window.Scale(cap.right), rc.top() + window.Scale(cap.bottom) - 1));
  if (!caption.contains(pt)) return HTCLIENT;
  Control* c = window.FindControlAt(pt);
  if (!c) return HTCLIENT;
  static const wchar_t* kClientClasses[] = {L"ButtonUI",
                                            L"OptionUI",
                                            L"SliderUI",
                                            L"EditUI",
                                            L"RichEditUI",
                                            L"ComboUI",
                                            L"ComboBoxUI",
                                            L"TextUI",
                                            L"ScrollBarUI",
                                            L"ListUI",
                                            L"ListContainerElementUI",
                                            L"CheckBoxUI"};
  for (const wchar_t* cls : kClientClasses)
    if (c->GetClass() == cls) return HTCLIENT;
  return HTCAPTION;
}

void ApplyDpiChange(SkinWindow& window, const Message& msg) {
  int dpi = static_cast<int>(msg.wParam & 0xFFFF);
  window.SetDPI(dpi);
  if (auto* change = msg.Get<DpiChange>(); change && !change->suggested.isEmpty()) {
    window.SetWindowPos(ZOrder::None, change->suggested.x(), change->suggested.y(), change->suggested.width(),
                        change->suggested.height(), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  window.Relayout();
  if (auto* opt = window.Find<Option>(std::to_wstring(dpi))) opt->Selected(true);
}

CTavroExamSystemBaseUI::CTavroExamSystemBaseUI() : dpi_(GetMainMonitorDPI()) {}

// Deleting a live window (never done by the coordinator) must not report it: the report makes the
// coordinator delete the object.
CTavroExamSystemBaseUI::~CTavroExamSystemBaseUI() {
  notifyWindow_ = 0;
  Destroy();
}

Handle CTavroExamSystemBaseUI::CreateCentered(int windowId, const std::wstring& className, const std::wstring& skinFile,
                                              Handle parent, const std::wstring& title) {
  windowId_ = windowId;
  className_ = className;
  skinFile_ = skinFile;
  notifyWindow_ = parent;
  Handle h = CreateSkinWindow(parent, title, 0x81, WS_EX_APPWINDOW);
  if (!h) return 0;
  CenterWindow();
  ShowWindow(true, true);
  return IsWindow(h) ? h : 0;
}

Handle CTavroExamSystemBaseUI::CreateOwned(int windowId, const std::wstring& className, const std::wstring& skinFile,
                                           Handle parent, const std::wstring& title, Handle notifyWindow) {
  windowId_ = windowId;
  className_ = className;
  skinFile_ = skinFile;
  notifyWindow_ = notifyWindow;
  Handle h = CreateSkinWindow(parent, title, 0x81, WS_EX_APPWINDOW);
  if (!h) return 0;
  ShowWindow(true, true);
  return IsWindow(h) ? h : 0;
}

Handle CTavroExamSystemBaseUI::CreateTop(const std::wstring& className, const std::wstring& skinFile, Handle parent,
                                         const std::wstring& title, Handle notifyWindow) {
  windowId_ = IDW_TOP;
  className_ = className;
  skinFile_ = skinFile;
  notifyWindow_ = notifyWindow;
  return CreateSkinWindow(parent, title, 1, 0);
}

Handle CTavroExamSystemBaseUI::CreateAlert(const std::wstring& className, const std::wstring& skinFile, Handle parent,
                                           const std::wstring& title) {
  windowId_ = IDW_APP_ALERT;
  className_ = className;
  skinFile_ = skinFile;
  notifyWindow_ = 0;
  return CreateSkinWindow(parent, title, WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW);
}

void CTavroExamSystemBaseUI::OnCreate() {
  LoadWindowSkin(*this, [this] { InitWindow(); });
}

void CTavroExamSystemBaseUI::ToMaxScreen() {
  QRect s = PrimaryScreenRect();
  SetWindowPos(ZOrder::TopMost, 0, 0, s.width(), s.height(), SWP_NOACTIVATE);
}

int CTavroExamSystemBaseUI::OnNcHitTest(QPoint pt) { return CaptionHitTest(*this, pt); }

std::intptr_t CTavroExamSystemBaseUI::HandleMessage(Message& msg) {
  if (msg.id == WM_WINDOWPOSCHANGING && keepVisible_) {
    if (auto* pos = msg.Get<WindowPos>(); pos && (pos->flags & SWP_HIDEWINDOW)) {
      pos->flags &= ~static_cast<unsigned>(SWP_HIDEWINDOW);
      os::DebugOutput("CTavroExamSystemBaseUI::HandleMessage | 正在隐藏窗口！已拒绝！\r\n");
      return 0;
    }
  }
  return SkinWindow::HandleMessage(msg);
}

std::intptr_t CTavroExamSystemBaseUI::MessageHandler(Message& msg, bool& handled) {
  if ((msg.id == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN)) ||
      (msg.id == WM_SYSKEYDOWN && msg.wParam == VK_F4))
    handled = true;
  return 0;
}

std::intptr_t CTavroExamSystemBaseUI::HandleCustomMessage(Message& msg, bool& handled) {
  switch (msg.id) {
    case WM_SHOWWINDOW:
      if (widget()) widget()->update();
      break;
    case WM_LBUTTONDBLCLK:
      handled = true;  // never maximise
      break;
    case WM_DPICHANGED:
      ApplyDpiChange(*this, msg);
      handled = true;
      break;
    default:
      break;
  }
  return 0;
}

void CTavroExamSystemBaseUI::OnFinalMessage(Handle) {
  if (notifyWindow_)
    PostMessage(notifyWindow_, WM_WINDOW_DESTROYED, static_cast<std::uintptr_t>(windowId_), DestroyedLParam());
}

}  // namespace ui
