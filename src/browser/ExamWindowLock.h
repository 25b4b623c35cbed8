#pragma once
// Holds the desktop's window lock (keyboard grab, defence of the window's place) on the exam
// window while its lock mode is on. The lock is on the window's native (X) window, which Qt
// replaces when the window's flags change (top-most on and off): the lock follows it (the kit's
// native-window watch). A window replaced by a reopen goes after its successor took the lock: its
// "off" is ignored. GUI thread.
#include "platform/desktop/Desktop.h"
#include "platform/kit/Window.h"

namespace browser {

class ExamWindowLock {
 public:
  // desktop outlives this object.
  explicit ExamWindowLock(desktop::Desktop& desktop) : desktop_(desktop) {}
  ~ExamWindowLock();
  ExamWindowLock(const ExamWindowLock&) = delete;
  ExamWindowLock& operator=(const ExamWindowLock&) = delete;

  // window: the exam window; on: its lock mode. A dead window changes nothing.
  void Set(kit::Handle window, bool on);

 private:
  void Hold(std::uintptr_t nativeId);

  desktop::Desktop& desktop_;
  kit::Handle window_ = 0;
  int watch_ = 0;
};

}  // namespace browser
