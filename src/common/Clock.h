#pragma once
// Time for code that pauses or polls on a worker: the process's steady clock in the program, a
// clock whose time only moves when a test moves it in the tests. Controllers take one by
// constructor (the steady clock by default), so a test waits for what happened instead of
// sleeping, and a wait that proves that nothing happened is as long as the controller's own pause.
//
// Threads: any; one clock serves every worker of its owner at once.
#include <chrono>
#include <functional>

namespace common {

class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  // How often a pause looks at its stop condition: a stop ends a pause within this.
  static constexpr std::chrono::milliseconds kStopStep{10};

  virtual ~Clock() = default;
  virtual TimePoint Now() const = 0;
  // Waits until pause has passed on this clock, or until stop() is true (looked at before the
  // pause and at least every kStopStep of real time; null: never). True when the whole pause
  // passed, false when stop ended it.
  virtual bool Pause(std::chrono::milliseconds pause, const std::function<bool()>& stop = {}) = 0;

  // The process's steady clock (stateless, lives as long as the process).
  static Clock& Steady();
};

}  // namespace common
