// The compositor watch against a real X server: it reports a compositing manager that takes the
// screen's _NET_WM_CM_S0 selection after the watch started, and its end.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <vector>

#include "SharedXvfb.h"
#include "platform/desktop/CompositorWatch.h"
#include "support/TestSupport.h"

extern char** environ;

using namespace desktop;

TEST(CompositorWatch, ReportsTheStateAtOnceThenACompositorComingAndGoing) {
  ASSERT_TRUE(SharedXvfb().ok()) << SharedXvfb().error();
  std::vector<bool> seen;
  auto watch = CompositorWatch::Start([&](bool present) { seen.push_back(present); });
  ASSERT_NE(watch, nullptr);
  ASSERT_EQ(seen, std::vector<bool>{false}) << "the state at the start";

  pid_t compositor = -1;
  char name[] = "xcompmgr";
  char* argv[] = {name, nullptr};
  ASSERT_EQ(::posix_spawnp(&compositor, "xcompmgr", nullptr, nullptr, argv, environ), 0) << "xcompmgr (install-deps)";
  EXPECT_TRUE(testsupport::WaitFor([&] { return seen.size() == 2; })) << "no news of the compositor";
  EXPECT_TRUE(watch->Present());

  ::kill(compositor, SIGTERM);
  ::waitpid(compositor, nullptr, 0);
  EXPECT_TRUE(testsupport::WaitFor([&] { return seen.size() == 3; })) << "no news of its end";
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(watch->Present());
}
