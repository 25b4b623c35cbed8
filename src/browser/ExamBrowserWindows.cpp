#include "browser/ExamBrowserWindows.h"

#include "browser/CMultiTabPageWebBrowserUI.h"
#include "ui/WindowIds.h"

namespace browser {

void ExamBrowserWindows::RegisterWindows(WindowFactory& factory) {
  for (int id : {ui::IDW_EXAM_BROWSER, ui::IDW_EXAM_BROWSER_URL})
    factory.Register(id, [this](const WindowRequest& r) { return Make(r); });
}

std::unique_ptr<kit::Window> ExamBrowserWindows::Make(const WindowRequest& r) {
  auto* delegate = r.Delegate<CMultiTabPageWebBrowserUIDelegate>();
  if (!delegate) return nullptr;
  auto w = std::make_unique<CMultiTabPageWebBrowserUI>();
  w->SetDelegate(delegate);
  if (const auto* url = r.message ? r.message->Get<std::wstring>() : nullptr) w->SetStartUrl(*url);
  if (!w->CreateExamWindow(r.parent, r.notify)) return nullptr;
  const kit::Handle handle = w->handle();
  w->SetLockObserver([this, handle](bool on) { lock_.Set(handle, on); });
  if (w->IsLockMode()) lock_.Set(handle, true);
  std::lock_guard<std::mutex> lock(mutex_);
  faceCheckDone_ = w->FaceCheckDoneFlag();
  return w;
}

bool ExamBrowserWindows::FaceCheckDone() {
  std::lock_guard<std::mutex> lock(mutex_);
  return faceCheckDone_ && faceCheckDone_->load();
}

}  // namespace browser
