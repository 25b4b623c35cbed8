#include "support/ManualClock.h"

#include <algorithm>

namespace testsupport {

ManualClock::ManualClock() : now_(std::chrono::steady_clock::now()) {}

common::Clock::TimePoint ManualClock::Now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

bool ManualClock::Pause(std::chrono::milliseconds pause, const std::function<bool()>& stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  const size_t number = lengths_.size() + 1;
  lengths_.push_back(pause);
  const TimePoint end = now_ + pause;
  waiters_.push_back(Waiter{number, end, pause});
  changed_.notify_all();
  bool passed = true;
  for (;;) {
    if (stop) {
      // The condition is the caller's (its own flags): looked at without the clock's lock.
      lock.unlock();
      const bool stopped = stop();
      lock.lock();
      if (stopped) {
        passed = false;
        break;
      }
    }
    if (now_ >= end) break;
    changed_.wait_for(lock, kStopStep / 2);
  }
  waiters_.erase(std::find_if(waiters_.begin(), waiters_.end(), [&](const Waiter& w) { return w.number == number; }));
  changed_.notify_all();
  return passed;
}

void ManualClock::Advance(std::chrono::milliseconds by) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_ += by;
  changed_.notify_all();
}

ManualClock::PendingPause ManualClock::WaitForPause(std::chrono::milliseconds limit, size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  const Waiter* found = nullptr;
  auto pending = [&] {
    found = nullptr;
    for (const Waiter& w : waiters_)
      if (w.end > now_ && w.number >= count && (!found || w.end < found->end)) found = &w;
    return found != nullptr;
  };
  PendingPause result;
  if (!changed_.wait_for(lock, limit, pending)) {
    result.what = "no pause began within " + std::to_string(limit.count()) +
                  " ms (pauses asked so far: " + std::to_string(lengths_.size()) + ")";
    return result;
  }
  result.found = true;
  result.length = found->length;
  result.left = std::chrono::duration_cast<std::chrono::milliseconds>(found->end - now_);
  return result;
}

size_t ManualClock::PausesAsked() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lengths_.size();
}

std::vector<std::chrono::milliseconds> ManualClock::PauseLengths() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lengths_;
}

}  // namespace testsupport
