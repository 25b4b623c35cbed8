/*
 * Opens the input check window under a test owner and gives it a check function whose answer the
 * test controls. The result comes in later, so the tests wait until the delegate call or the
 * destroyed message has reached the owner's lists. The owner has to be created first, because its
 * handle is the parent passed to the window's Create.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "platform/kit/Window.h"
#include "support/TestSupport.h"
#include "ui/CInputCheckUI.h"
#include "ui/WindowIds.h"

using namespace ui;

namespace {

// The coordinator's part: receives WM_WINDOW_DESTROYED and the delegate calls.
struct Owner : kit::Window, CInputCheckUIDelegate {
  // Lists and not flags, so the tests also see how many calls came and in what order.
  std::vector<bool> finished;
  std::vector<std::uintptr_t> destroyed;
  std::intptr_t HandleMessage(kit::Message& msg) override {
    if (msg.id == WM_WINDOW_DESTROYED) destroyed.push_back(msg.wParam);
    return 0;
  }
  void OnInputCheckFinished(bool continueExam) override { finished.push_back(continueExam); }
};

// Also false for a name that does not exist. Each layout is therefore expected visible in one test
// and hidden in another, which would expose a wrong name.
bool Visible(kit::SkinWindow& w, const wchar_t* name) {
  kit::Control* c = w.FindControl(name);
  return c && c->IsVisibleInTree();
}

bool Click(kit::SkinWindow& w, const wchar_t* name) {
  auto* b = w.Find<kit::Button>(name);
  return b && b->Activate();
}

}  // namespace

TEST(InputCheckUI, PassedCheckContinuesWithoutTheWarning) {
  Owner owner;
  owner.Create();
  CInputCheckUI window(&owner, [] { return true; });
  ASSERT_NE(window.Create(owner.handle()), 0u);
  EXPECT_TRUE(Visible(window, L"init_vlayout"));
  ASSERT_TRUE(testsupport::WaitFor([&] { return !owner.finished.empty(); }));
  EXPECT_EQ(owner.finished, std::vector<bool>{true});
  EXPECT_FALSE(Visible(window, L"err_vlayout"));
  window.Close(1);
  ASSERT_TRUE(testsupport::WaitFor([&] { return !owner.destroyed.empty(); }));
  EXPECT_EQ(owner.destroyed, std::vector<std::uintptr_t>{IDW_INPUT_CHECK});
}

TEST(InputCheckUI, NoDefaultShowsTheWarningAndTheButtonsDecide) {
  Owner owner;
  owner.Create();
  CInputCheckUI window(&owner, [] { return false; });
  ASSERT_NE(window.Create(owner.handle()), 0u);
  ASSERT_TRUE(testsupport::WaitFor([&] { return Visible(window, L"err_vlayout"); }));
  EXPECT_FALSE(Visible(window, L"init_vlayout"));
  EXPECT_TRUE(owner.finished.empty());
  ASSERT_TRUE(Click(window, L"check_exit_btn"));
  // Works only because the exit button leaves the window open: both buttons just report, false for
  // exit and true for jump.
  ASSERT_TRUE(Click(window, L"check_jump_btn"));
  EXPECT_EQ(owner.finished, (std::vector<bool>{false, true}));
  // Unknown result codes change nothing.
  kit::SendMessage(window.handle(), WM_INPUT_CHECK_RESULT, 7);
  EXPECT_EQ(owner.finished.size(), 2u);
}

TEST(InputCheckUI, ClosingDuringTheCheckDoesNotWaitForItAndReportsNothing) {
  Owner owner;
  owner.Create();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> started{false};
  auto window = std::make_unique<CInputCheckUI>(&owner, [&started, released] {
    started = true;
    released.wait();
    return true;
  });
  ASSERT_NE(window->Create(owner.handle()), 0u);
  // Closing must hit a check that is already running and blocked on the promise.
  ASSERT_TRUE(testsupport::WaitFor([&] { return started.load(); }));
  window->Close(1);
  ASSERT_TRUE(testsupport::WaitFor([&] { return !owner.destroyed.empty(); }));
  // The check is still blocked here, so a destructor that waited for it would hang the test.
  window.reset();
  release.set_value();  // the orphaned worker ends now; its notice has nowhere to go
  // The condition is never true, so this waits the full 200 ms to give a late result the chance to
  // show up.
  testsupport::WaitFor([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_TRUE(owner.finished.empty());
}
