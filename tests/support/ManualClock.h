#pragma once
// A clock whose time moves only when the test moves it. A controller's pause on it lasts until
// the test has advanced the clock past the pause's end (or the pause's stop condition holds), so
// a test can wait until the controller is pausing, look at how long the pause is, and let it pass.
//
//   testsupport::ManualClock clock;
//   Controller controller(..., clock);
//   auto pause = clock.WaitForPause();   // the controller is pausing now (real-time limit)
//   ASSERT_TRUE(pause) << pause.what;
//   clock.Advance(pause.length);         // its pause is over
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "common/Clock.h"

namespace testsupport {

class ManualClock final : public common::Clock {
 public:
  // The clock's time starts at the real steady time of its making.
  ManualClock();

  TimePoint Now() const override;
  bool Pause(std::chrono::milliseconds pause, const std::function<bool()>& stop = {}) override;

  // Moves the time on; every pause whose end is reached returns.
  void Advance(std::chrono::milliseconds by);

  struct PendingPause {
    bool found = false;
    std::chrono::milliseconds length{0};  // the whole pause as asked
    std::chrono::milliseconds left{0};    // what is left of it on this clock
    std::string what;                     // why none was found
    explicit operator bool() const { return found; }
  };
  // Waits up to limit (real time) until a pause is running whose end is not reached yet (the
  // earliest such one). count: the pause must be at least the count-th one asked of this clock.
  PendingPause WaitForPause(std::chrono::milliseconds limit = std::chrono::seconds(10), size_t count = 0);
  // Pauses asked so far, and the lengths asked, oldest first.
  size_t PausesAsked() const;
  std::vector<std::chrono::milliseconds> PauseLengths() const;

 private:
  struct Waiter {
    size_t number;
    TimePoint end;
    std::chrono::milliseconds length;
  };
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  TimePoint now_;
  std::vector<Waiter> waiters_;
  std::vector<std::chrono::milliseconds> lengths_;
};

}  // namespace testsupport
