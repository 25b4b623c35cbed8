/*
 * Checks millisecond timestamps, version strings and the two pausable clocks. The steady clock is
 * measured against real time with generous upper bounds. The manual clock is moved by the test
 * while a second thread sits in its pause.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <atomic>
#include <chrono>
#include <ctime>
#include <set>
#include <thread>

#include "common/Clock.h"
#include "common/Settings.h"
#include "common/Time.h"
#include "common/Version.h"
#include "support/ManualClock.h"

using namespace common;

TEST(Time, NowMillis) {
  std::string s = NowMillisString();
  // Epoch milliseconds have 13 digits from 2001 until 2286.
  EXPECT_EQ(s.size(), 13u);
  int64_t a = std::stoll(s), b = NowMillis();
  EXPECT_LE(a, b);
  EXPECT_LT(b - a, 5000);
}

TEST(Time, FormatMillisFollowsTimeZone) {
  const char* old = std::getenv("TZ");
  // Copied before setenv can invalidate the pointer; afterwards old only tells whether TZ was set
  // at all.
  std::string saved = old ? old : "";
  ::setenv("TZ", "CST-8", 1);
  ::tzset();
  // POSIX TZ offsets count westwards, so "CST-8" lies eight hours east of UTC and the epoch shows
  // as 08:00.
  EXPECT_EQ(FormatMillis(0), "1970-01-01  08:00:00");
  // 1709600645 s is 01:04:05 UTC, shown as 09:04:05 here; the remaining 123 ms are dropped.
  EXPECT_EQ(FormatMillis(1709600645123), "2024-03-05  09:04:05");
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  EXPECT_EQ(FormatMillis(0), "1970-01-01  00:00:00");
  if (old) ::setenv("TZ", saved.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

TEST(Time, UniqueMillisNeverRepeatsAcrossThreads) {
  std::set<std::wstring> seen;
  std::mutex m;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        auto v = UniqueMillisString();
        std::lock_guard<std::mutex> lock(m);
        // insert reports false for a duplicate. The value is fetched before the lock is taken, so
        // the threads really compete for it.
        EXPECT_TRUE(seen.insert(v).second);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(seen.size(), 20u);
}

TEST(Version, UserAgent) {
  EXPECT_EQ(GetFileVersionString(), "4.0.0.24651");
  std::string ua = BuildUserAgent();
  EXPECT_EQ(
      ua.rfind("corvantaExamPc/corvantaExam_4.0.0.24651_windows_pc_201903070050 (Windows NT 6.1; Win64; x64)_", 0), 0u);
  // Counts the characters after the last underscore, the part that the prefix check above leaves
  // open.
  EXPECT_EQ(ua.size() - ua.rfind('_') - 1, 18u);
  // An empty version argument falls back to 4.0.0.10001.
  EXPECT_NE(BuildUserAgent("").find("corvantaExam_4.0.0.10001_"), std::string::npos);
}

// The program's clock: a pause lasts its length, and a stop ends it within a step. The test's
// clock: a pause lasts until the test has moved the clock past its end.
TEST(Clock, SteadyPauseLastsItsLengthAndAStopEndsItWithinAStep) {
  using namespace std::chrono_literals;
  common::Clock& clock = common::Clock::Steady();
  auto begin = std::chrono::steady_clock::now();
  EXPECT_TRUE(clock.Pause(60ms));
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 60ms);

  // The stop is looked at step by step while the pause runs: the fifth look ends it, long before
  // the pause's five seconds.
  int looks = 0;
  begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(clock.Pause(5s, [&] { return ++looks == 5; }));
  EXPECT_EQ(looks, 5);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
  EXPECT_FALSE(clock.Pause(5s, [] { return true; })) << "a stop that holds already ends the pause at once";
}

TEST(Clock, ManualPauseEndsWhenTheTestMovesTheClockPastIt) {
  using namespace std::chrono_literals;
  testsupport::ManualClock clock;
  const auto start = clock.Now();
  // -1 means the pause has not returned, 1 that it ran its full length, 0 that it was stopped.
  std::atomic<int> result{-1};
  std::thread pauser([&] { result = clock.Pause(1000ms) ? 1 : 0; });
  // Wait until the pause is registered: if the clock moved earlier, the pause would start from the
  // later time and the sums below would not hold.
  const testsupport::ManualClock::PendingPause pause = clock.WaitForPause();
  ASSERT_TRUE(pause) << pause.what;
  EXPECT_EQ(pause.length, 1000ms);
  clock.Advance(999ms);
  EXPECT_EQ(clock.WaitForPause(1s).left, 1ms);
  EXPECT_EQ(result.load(), -1) << "the pause ended before its end on the clock";
  clock.Advance(1ms);
  pauser.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(clock.Now() - start, 1000ms);
  EXPECT_FALSE(clock.WaitForPause(20ms)) << "no pause runs any more";
  // The list still holds the pause after it has ended, with the length asked for.
  EXPECT_EQ(clock.PauseLengths(), std::vector<std::chrono::milliseconds>{1000ms});
}
