#pragma once
// The exam window's maker for the window table (both ids: 1015 carries the unit's address, 1004
// starts at the main address) and the state the rest of the program reads of the newest exam
// window: its lock mode holds the desktop's window lock, and whether its page has had its
// face-check result (ExamBrowserService, read by the IM thread).
#include <atomic>
#include <memory>
#include <mutex>

#include "browser/ExamBrowserService.h"
#include "browser/ExamWindowLock.h"
#include "ui/WindowFactory.h"

namespace browser {

class ExamBrowserWindows final : public ExamBrowserService {
 public:
  // desktop outlives this object; the factory it registers with does not outlive it.
  explicit ExamBrowserWindows(desktop::Desktop& desktop) : lock_(desktop) {}

  void RegisterWindows(WindowFactory& factory);
  // Any thread.
  bool FaceCheckDone() override;

 private:
  std::unique_ptr<kit::Window> Make(const WindowRequest& r);

  ExamWindowLock lock_;  // GUI thread
  std::mutex mutex_;
  std::shared_ptr<const std::atomic<bool>> faceCheckDone_;  // the newest exam window's flag
};

}  // namespace browser
