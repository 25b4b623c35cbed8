// The input-method check against Debian's own pinyin engine (ibus-libpinyin) instead of the test
// engines: a real engine that waits for IBus's configuration service. The check must keep it,
// make it the daemon's engine and let the start go on to the exam page; the exit leaves it
// enabled.
#include <gtest/gtest.h>
#include <signal.h>

#include "support/E2eFixture.h"

namespace {

using namespace std::chrono_literals;
using testsupport::E2eFixture;

TEST(SystemInput, TheCheckKeepsDebiansPinyinEngineAndTheExamPageOpens) {
  testsupport::E2eOptions options;
  options.systemInputMethods = true;
  E2eFixture e2e(options);
  ASSERT_TRUE(e2e.ok()) << e2e.error();
  ASSERT_EQ(e2e.EnabledInputMethods(), std::vector<std::string>{"libpinyin"});
  e2e.PageLogin();
  ASSERT_TRUE(e2e.StartProgram()) << e2e.error();
  // A check that failed would stop at its warning: the web login and the exam page never come.
  ASSERT_TRUE(e2e.WaitPageResult("loaded", "main", 30s)) << e2e.LastWait() << "\n" << e2e.ProgramOutput();
  EXPECT_EQ(e2e.GlobalInputMethod(), "libpinyin");
  EXPECT_EQ(e2e.EnabledInputMethods(), std::vector<std::string>{"libpinyin"});
  ::kill(e2e.ProgramPid(), SIGTERM);
  int status = -1;
  ASSERT_TRUE(e2e.WaitProgramExit(30s, &status)) << e2e.LastWait();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(e2e.EnabledInputMethods(), std::vector<std::string>{"libpinyin"});
}

}  // namespace
