#include "browser/ExamWindowLock.h"

#include "browser/CMultiTabPageWebBrowserUI.h"
#include "browser/LockCover.h"
#include "common/Strings.h"
#include "platform/desktop/LockLog.h"
#include "platform/kit/SkinWindow.h"

namespace browser {

ExamWindowLock::ExamWindowLock(desktop::Desktop& desktop) : desktop_(desktop) {
  desktop_.SetWindowLockLost([this](desktop::WindowId nativeId) { Lost(nativeId); });
  desktop_.SetLockCoverObserver([this](bool covered, const std::string& reason) { Covered(covered, reason); });
}

ExamWindowLock::~ExamWindowLock() {
  desktop_.SetWindowLockLost(nullptr);
  desktop_.SetLockCoverObserver(nullptr);
  kit::StopWatchingNativeWindow(watch_);
  DropCover();
}

void ExamWindowLock::Covered(bool covered, const std::string& reason) {
  if (covered) {
    coverReason_ = reason;
    ShowCover();
    return;
  }
  if (!coverShown_) return;
  coverShown_ = false;
  if (cover_) cover_->Uncover();
  desktop::LockLog::Instance().Write("uncover",
                                     common::FormatNarrow("fun:[browser::ExamWindowLock::Covered],window:[0x%x],"
                                                          "measure:[uncover]",
                                                          static_cast<unsigned>(kit::NativeWindowId(window_))));
}

void ExamWindowLock::ShowCover() {
  if (!kit::IsWindow(window_)) return;
  if (!cover_) cover_ = std::make_unique<LockCover>();
  const bool fresh = !coverShown_;
  coverShown_ = cover_->Cover(window_, coverReason_);
  if (coverShown_ && fresh) {
    desktop::LockLog::Instance().Write(
        "cover", common::FormatNarrow("fun:[browser::ExamWindowLock::Covered],window:[0x%x],"
                                      "measure:[cover],reason:[%s]",
                                      static_cast<unsigned>(kit::NativeWindowId(window_)), coverReason_.c_str()));
  }
}

// The cover belongs to one exam window: it goes when that window's lock ends.
void ExamWindowLock::DropCover() {
  coverShown_ = false;
  if (cover_ && kit::IsWindow(cover_->handle())) cover_->Destroy();
  cover_.reset();
}

void ExamWindowLock::Set(kit::Handle window, bool on) {
  if (!kit::WidgetFromHandle(window)) return;
  if (!on) {
    if (window != window_) return;
    kit::StopWatchingNativeWindow(watch_);
    watch_ = 0;
    window_ = 0;
    desktop_.ReleaseWindowLock();
    DropCover();
    return;
  }
  if (window != window_) {
    kit::StopWatchingNativeWindow(watch_);
    DropCover();
    window_ = window;
    remakes_.clear();
    watch_ = kit::WatchNativeWindow(window, [this](std::uintptr_t nativeId) { Hold(nativeId); });
  }
  Hold(kit::NativeWindowId(window));
}

void ExamWindowLock::Hold(std::uintptr_t nativeId) {
  if (nativeId) desktop_.HoldWindowLock(static_cast<desktop::WindowId>(nativeId));
}

void ExamWindowLock::Lost(desktop::WindowId nativeId) {
  if (!window_ || static_cast<desktop::WindowId>(kit::NativeWindowId(window_)) != nativeId) return;
  desktop::LockLog& log = desktop::LockLog::Instance();
  const auto now = std::chrono::steady_clock::now();
  while (!remakes_.empty() && now - remakes_.front() > std::chrono::seconds(kRemakeSeconds)) remakes_.pop_front();
  if (static_cast<int>(remakes_.size()) >= kMaxRemakes) {
    log.Flush();  // the line is written whatever the rate limit held back: the exam ends with it
    log.Write("end-exam",
              common::FormatNarrow("fun:[browser::ExamWindowLock::Lost],err:[考试窗口被其他程序反复销毁,考试结束],"
                                   "window:[0x%x],measure:[end-exam],remakes:[%d],seconds:[%d]",
                                   nativeId, kMaxRemakes, kRemakeSeconds));
    remakes_.clear();
    kit::PostMessage(window_, kit::WM_CLOSE, exam::kCloseProgram);
    return;
  }
  remakes_.push_back(now);
  // The new native window is reported by the watch, which takes the lock onto it.
  const bool remade = kit::RemakeNativeWindowOf(kit::WidgetFromHandle(window_));
  log.Write("remake", common::FormatNarrow("fun:[browser::ExamWindowLock::Lost],window:[0x%x],measure:[remake],"
                                           "new:[0x%x],ok:[%d]",
                                           nativeId, static_cast<unsigned>(kit::NativeWindowId(window_)), remade));
}

}  // namespace browser
