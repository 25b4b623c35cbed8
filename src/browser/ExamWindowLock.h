#pragma once
// Holds the desktop's window lock (keyboard grab, defence of the window's place) on the exam
// window while its lock mode is on. The lock is on the window's native (X) window, which Qt
// replaces when the window's flags change (top-most on and off): the lock follows it (the kit's
// native-window watch). A window replaced by a reopen goes after its successor took the lock: its
// "off" is ignored.
//
// Another client that destroys the exam window's native window (XDestroyWindow on it or on its
// frame, or a client that took it into a window of its own and exits) would leave the program
// running, online to the proctor, with no exam window and no lock: the window gets a new native
// window at once, with the same page and the same lock, and hook.txt says so. A window destroyed
// more than kMaxRemakes times within kRemakeSeconds is being taken away on purpose: the exam then
// ends through the program's exit procedure (the close the window manager's close asks for), with
// a line saying why.
//
// While the lock does not hold (another client took the keyboard in a gap, the window is unmapped
// or being framed by a window manager that just started) the exam page is covered (LockCover)
// until the grab is the window's again; hook.txt has a line at each cover and uncover. GUI thread.
#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "platform/desktop/Desktop.h"
#include "platform/kit/Window.h"

namespace browser {

class LockCover;

class ExamWindowLock {
 public:
  static constexpr int kMaxRemakes = 3;
  static constexpr int kRemakeSeconds = 60;

  // desktop outlives this object.
  explicit ExamWindowLock(desktop::Desktop& desktop);
  ~ExamWindowLock();
  ExamWindowLock(const ExamWindowLock&) = delete;
  ExamWindowLock& operator=(const ExamWindowLock&) = delete;

  // window: the exam window; on: its lock mode. A dead window changes nothing.
  void Set(kit::Handle window, bool on);

 private:
  void Hold(std::uintptr_t nativeId);
  void Lost(desktop::WindowId nativeId);
  void Covered(bool covered, const std::string& reason);
  void ShowCover();
  void DropCover();

  desktop::Desktop& desktop_;
  kit::Handle window_ = 0;
  int watch_ = 0;
  std::deque<std::chrono::steady_clock::time_point> remakes_;
  std::unique_ptr<LockCover> cover_;
  bool coverShown_ = false;
  std::string coverReason_;
};

}  // namespace browser
