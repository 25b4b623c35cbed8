#pragma once
// For window tests that run modal loops (a dialog's DoModal, a prompt): while a guard lives, a
// failed assertion anywhere (a timer callback, a handler inside a nested loop) or the end of its
// time limit ends every modal loop at once, so the test reports its failure instead of spinning
// until the CTest limit. Code after the loop then runs on and the test fails where it asserts.
// GUI thread; guards may nest (each ends every loop).
#include <chrono>
#include <memory>

class QTimer;

namespace testsupport {

class ModalGuard {
 public:
  explicit ModalGuard(std::chrono::milliseconds limit = std::chrono::seconds(60));
  ~ModalGuard();
  ModalGuard(const ModalGuard&) = delete;
  ModalGuard& operator=(const ModalGuard&) = delete;

  // True once the guard has ended the loops (a failure or the time limit).
  bool Fired() const { return fired_; }

 private:
  void Check();

  std::unique_ptr<QTimer> timer_;
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::milliseconds limit_;
  bool fired_ = false;
};

}  // namespace testsupport
