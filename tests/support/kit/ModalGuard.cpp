/*
 * A 10 ms timer polls the test's failure state and a steady-clock deadline; once either condition
 * holds, each tick ends the running modal loops with -1.
 */
#include "support/kit/ModalGuard.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "platform/kit/Window.h"

namespace testsupport {

ModalGuard::ModalGuard(std::chrono::milliseconds limit)
    : timer_(std::make_unique<QTimer>()), deadline_(std::chrono::steady_clock::now() + limit), limit_(limit) {
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { Check(); });
  timer_->start(10);
}

ModalGuard::~ModalGuard() { timer_->stop(); }

void ModalGuard::Check() {
  bool failed = ::testing::Test::HasFailure();
  bool late = std::chrono::steady_clock::now() > deadline_;
  if (!failed && !late) return;
  // After a failed assertion has set fired_, passing the deadline adds no second failure.
  if (late && !fired_) ADD_FAILURE() << "the modal run did not end within " << limit_.count() << " ms";
  fired_ = true;
  // Again on every tick: a loop started after the failure ends too.
  kit::EndAllModalLoops(-1);
}

}  // namespace testsupport
