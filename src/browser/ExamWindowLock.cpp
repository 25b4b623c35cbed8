#include "browser/ExamWindowLock.h"

namespace browser {

ExamWindowLock::~ExamWindowLock() { kit::StopWatchingNativeWindow(watch_); }

void ExamWindowLock::Set(kit::Handle window, bool on) {
  if (!kit::WidgetFromHandle(window)) return;
  if (!on) {
    if (window != window_) return;
    kit::StopWatchingNativeWindow(watch_);
    watch_ = 0;
    window_ = 0;
    desktop_.ReleaseWindowLock();
    return;
  }
  if (window != window_) {
    kit::StopWatchingNativeWindow(watch_);
    window_ = window;
    watch_ = kit::WatchNativeWindow(window, [this](std::uintptr_t nativeId) { Hold(nativeId); });
  }
  Hold(kit::NativeWindowId(window));
}

void ExamWindowLock::Hold(std::uintptr_t nativeId) {
  if (nativeId) desktop_.HoldWindowLock(static_cast<desktop::WindowId>(nativeId));
}

}  // namespace browser
