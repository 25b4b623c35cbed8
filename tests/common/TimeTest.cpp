#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <thread>

#include "common/Settings.h"
#include "common/Time.h"
#include "common/Version.h"

using namespace common;

TEST(Time, NowMillis) {
  std::string s = NowMillisString();
  EXPECT_EQ(s.size(), 13u);
  int64_t a = std::stoll(s), b = NowMillis();
  EXPECT_LE(a, b);
  EXPECT_LT(b - a, 5000);
}

TEST(Time, FormatMillisFollowsTimeZone) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  ::setenv("TZ", "CST-8", 1);
  ::tzset();
  EXPECT_EQ(FormatMillis(0), "1970-01-01  08:00:00");
  EXPECT_EQ(FormatMillis(1709600645123), "2024-03-05  09:04:05");
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  EXPECT_EQ(FormatMillis(0), "1970-01-01  00:00:00");
  if (old) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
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
        EXPECT_TRUE(seen.insert(v).second);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(seen.size(), 20u);
}

TEST(Version, UserAgent) {
  EXPECT_EQ(GetFileVersionString(), "4.0.0.24651");
  std::string ua = BuildUserAgent();
  EXPECT_EQ(ua.rfind("corvantaExamPc/corvantaExam_4.0.0.24651_windows_pc_201903070050 (Windows NT 6.1; Win64; x64)_", 0), 0u);
  EXPECT_EQ(ua.size() - ua.rfind('_') - 1, 18u);
  EXPECT_NE(BuildUserAgent("").find("corvantaExam_4.0.0.10001_"), std::string::npos);
}
