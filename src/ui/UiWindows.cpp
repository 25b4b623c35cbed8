#include "ui/UiWindows.h"

#include "ui/CAppAlertUI.h"
#include "ui/CFloatButtonUI.h"
#include "ui/CInputCheckUI.h"
#include "ui/CLoadWaitingUI.h"
#include "ui/CStartUI.h"
#include "ui/CTopUI.h"
#include "ui/WindowIds.h"

namespace ui {

void RegisterWindows(WindowFactory& factory) {
  factory.Register(IDW_INPUT_CHECK, [](const WindowRequest& r) -> std::unique_ptr<kit::Window> {
    auto* delegate = r.Delegate<CInputCheckUIDelegate>();
    if (!delegate) return nullptr;
    auto w = std::make_unique<CInputCheckUI>(delegate);
    if (!w->Create(r.notify)) return nullptr;
    return w;
  });
  factory.Register(IDW_START, [](const WindowRequest& r) -> std::unique_ptr<kit::Window> {
    auto* delegate = r.Delegate<CStartUIDelegate>();
    if (!delegate) return nullptr;
    auto w = std::make_unique<CStartUI>();
    w->SetDelegate(delegate);
    if (!w->CreateCentered(IDW_START, L"StartUI", L"StartUI.xml", r.parent, L"")) return nullptr;
    return w;
  });
  factory.Register(IDW_LOAD_WAITING, [](const WindowRequest& r) -> std::unique_ptr<kit::Window> {
    auto w = std::make_unique<CLoadWaitingUI>();
    if (!w->CreateOwned(IDW_LOAD_WAITING, L"LoadWaitingUI", L"LoadWaitingUI.xml", r.parent, L"", r.notify))
      return nullptr;
    return w;
  });
  factory.Register(IDW_FLOAT_BUTTON, [](const WindowRequest& r) -> std::unique_ptr<kit::Window> {
    auto* delegate = r.Delegate<CFloatButtonUIDelegate>();
    if (!delegate) return nullptr;
    auto w = std::make_unique<CFloatButtonUI>();
    w->SetDelegate(delegate);
    if (!w->CreateOwned(IDW_FLOAT_BUTTON, L"FloatButtonUI", L"FloatButtonUI.xml", r.parent, L"", r.notify))
      return nullptr;
    return w;
  });
  factory.Register(IDW_TOP, [](const WindowRequest& r) -> std::unique_ptr<kit::Window> {
    auto* delegate = r.Delegate<CTopUIDelegate>();
    if (!delegate) return nullptr;
    auto w = std::make_unique<CTopUI>();
    w->SetDelegate(delegate);
    if (!w->CreateTop(L"TopUI", L"TopUI.xml", r.parent, L"顶窗口", r.notify)) return nullptr;
    return w;
  });
  factory.Register(IDW_APP_ALERT, [](const WindowRequest& r) -> std::unique_ptr<kit::Window> {
    const auto* record = r.message ? r.message->Get<AppAlertRecord>() : nullptr;
    auto w = std::make_unique<CAppAlertUI>(record ? *record : AppAlertRecord{});
    if (!w->CreateAlert(L"AppAlertUI", L"AppAlertUI.xml", r.parent, L"")) return nullptr;
    w->ShowWindow(true);
    return w;
  });
}

}  // namespace ui
