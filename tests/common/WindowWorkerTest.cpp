#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "common/WindowWorker.h"
#include "support/TestSupport.h"

using common::WindowWorker;
using namespace std::chrono_literals;

namespace {

bool WaitTrue(const std::atomic<bool>& flag) {
  return testsupport::WaitFor([&] { return flag.load(); }, 5s);
}

}  // namespace

TEST(WindowWorker, StopWaitsForAWorkerThatEndsInTime) {
  WindowWorker worker;
  std::atomic<bool> sawStop{false};
  worker.Start([&](WindowWorker::Context& context) {
    while (!context.StopRequested()) std::this_thread::yield();
    sawStop = true;
  });
  EXPECT_TRUE(worker.Stop());
  EXPECT_TRUE(sawStop);
  EXPECT_FALSE(worker.Running());
}

// A worker blocked past the wait is left behind; when it comes back it cannot report any more.
TEST(WindowWorker, AnOrphanNeverReports) {
  WindowWorker worker;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> blocked{false}, ended{false}, reported{false}, reportAccepted{true};
  worker.Start([&, released](WindowWorker::Context& context) {
    blocked = true;
    released.wait();  // a call that ignores the stop request
    reportAccepted = context.Report([&] { reported = true; });
    ended = true;
  });
  ASSERT_TRUE(WaitTrue(blocked));
  auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(worker.Stop(100ms));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
  EXPECT_FALSE(worker.Running());  // the slot is free for the next worker
  release.set_value();
  ASSERT_TRUE(WaitTrue(ended));
  EXPECT_FALSE(reportAccepted);
  EXPECT_FALSE(reported);
}

// Start replaces: the previous worker is asked to stop and its late result is dropped, the new
// worker reports.
TEST(WindowWorker, StartReplacesThePreviousWorker) {
  WindowWorker worker;
  std::atomic<int> reports{0};
  std::atomic<bool> firstSawStop{false}, secondReported{false};
  worker.Start([&](WindowWorker::Context& context) {
    while (!context.StopFlag()) std::this_thread::yield();
    firstSawStop = true;
    context.Report([&] { ++reports; });
  });
  worker.Start([&](WindowWorker::Context& context) { secondReported = context.Report([&] { ++reports; }); });
  EXPECT_TRUE(firstSawStop);
  ASSERT_TRUE(WaitTrue(secondReported));
  EXPECT_EQ(reports.load(), 1);
  EXPECT_TRUE(worker.Stop());
}

// A report under way when Stop begins finishes before Stop returns: afterwards the owner may go.
TEST(WindowWorker, StopWaitsForAReportUnderWay) {
  WindowWorker worker;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> inReport{false}, reportDone{false}, workEnded{false};
  worker.Start([&, released](WindowWorker::Context& context) {
    context.Report([&] {
      inReport = true;
      released.wait();
      reportDone = true;
    });
    while (!context.StopRequested()) std::this_thread::yield();
    workEnded = true;
  });
  ASSERT_TRUE(WaitTrue(inReport));
  // The wait (50 ms) is shorter than the report is held: a Stop that did not wait for the report
  // would return before it is done.
  auto stopped = std::async(std::launch::async, [&] {
    worker.Stop(50ms);
    return reportDone.load();
  });
  EXPECT_EQ(stopped.wait_for(200ms), std::future_status::timeout);
  release.set_value();
  EXPECT_TRUE(stopped.get()) << "Stop returned while the report was under way";
  // Whether the work's own end also fell within the 50 ms after the report is the scheduler's
  // matter (joined or left behind); it ends on its own either way.
  EXPECT_TRUE(WaitTrue(workEnded)) << "the work did not end after the stop request";
}

// An owner destroyed from inside its worker's report (the last reference goes on that thread)
// neither deadlocks nor joins its own thread.
TEST(WindowWorker, OwnerGoneOnTheWorkersThread) {
  auto owner = std::make_shared<std::unique_ptr<WindowWorker>>(std::make_unique<WindowWorker>());
  std::atomic<bool> ended{false};
  (*owner)->Start([owner, &ended](WindowWorker::Context& context) {
    context.Report([&] { owner->reset(); });
    EXPECT_TRUE(context.StopRequested());
    ended = true;
  });
  ASSERT_TRUE(WaitTrue(ended));
}
