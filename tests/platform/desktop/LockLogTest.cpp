// The window lock's log under a storm: what reaches hook.txt stays bounded per kind and interval,
// and what was left out is still counted in a summary line.
#include "platform/desktop/LockLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using desktop::LockLog;
using namespace std::chrono_literals;

namespace {

struct Recorder {
  std::vector<std::string> lines;
  std::chrono::steady_clock::time_point now{};
  LockLog log{[this](const std::string& line) { lines.push_back(line); }, [this] { return now; }};
};

}  // namespace

TEST(LockLog, AStormOfOneKindIsCutToABurstAndASummary) {
  Recorder r;
  for (int i = 0; i < 1000; ++i) {
    r.log.Write("restack", "measure:[restack],n:[" + std::to_string(i) + "]");
    r.now += 3ms;  // 490 lines in 1.5 s, as another client's loop makes them
  }
  // The other kinds keep their own burst.
  EXPECT_TRUE(r.log.Write("map", "measure:[map]"));
  ASSERT_EQ(r.lines.size(), static_cast<size_t>(LockLog::kBurst) + 1);
  EXPECT_EQ(r.lines[0], "measure:[restack],n:[0]");
  r.now += 10s;
  r.log.Tick();
  ASSERT_EQ(r.lines.size(), static_cast<size_t>(LockLog::kBurst) + 2);
  EXPECT_EQ(r.lines.back(), "fun:[desktop::LockLog],kind:[restack],suppressed:[990],seconds:[13]");
  // A new interval writes again; a quiet kind writes no summary.
  EXPECT_TRUE(r.log.Write("restack", "measure:[restack],again"));
  r.log.Flush();
  EXPECT_EQ(r.lines.back(), "measure:[restack],again");
}

TEST(LockLog, TheLocksReleaseWritesWhatWasLeftOut) {
  Recorder r;
  for (int i = 0; i < LockLog::kBurst + 5; ++i) r.log.Write("grab-lost", "measure:[grab-lost]");
  r.log.Tick();  // the interval is not over yet
  EXPECT_EQ(r.lines.size(), static_cast<size_t>(LockLog::kBurst));
  r.now += 2s;
  r.log.Flush();
  ASSERT_EQ(r.lines.size(), static_cast<size_t>(LockLog::kBurst) + 1);
  EXPECT_EQ(r.lines.back(), "fun:[desktop::LockLog],kind:[grab-lost],suppressed:[5],seconds:[2]");
}
