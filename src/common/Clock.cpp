/*
 * Provides the real-time clock, whose pauses sleep in short slices so that a stop is noticed soon.
 */
#include "common/Clock.h"

#include <algorithm>
#include <thread>

namespace common {
namespace {

class SteadyClock final : public Clock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  bool Pause(std::chrono::milliseconds pause, const std::function<bool()>& stop) override {
    const TimePoint end = Now() + pause;
    for (;;) {
      if (stop && stop()) return false;
      const TimePoint now = Now();
      if (now >= end) return true;
      // The smaller value keeps the last slice from overshooting: a 25 ms pause sleeps about 10,
      // 10 and 5 ms.
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, kStopStep));
    }
  }
};

}  // namespace

Clock& Clock::Steady() {
  static SteadyClock clock;
  return clock;
}

}  // namespace common
