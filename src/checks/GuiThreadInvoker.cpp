/*
 * Carries work from a worker to the GUI thread as the payload of a message to a window of its own,
 * whose handler runs it. Call builds on Post: the posted work stores its value in a shared result,
 * and the waiter is released when the last reference to the finisher goes. On the GUI thread work
 * runs directly, since waiting there would block the thread that has to run it.
 */
#include "checks/GuiThreadInvoker.h"

#include <condition_variable>
#include <mutex>

namespace checks {
namespace {

constexpr unsigned kRunWork = kit::WM_USER + 0x7C1;

struct Work {
  std::function<void()> run;
};

}  // namespace

class GuiThreadInvoker::Target : public kit::Window {
 public:
  std::intptr_t HandleMessage(kit::Message& msg) override {
    if (msg.id == kRunWork) {
      if (auto* work = msg.Get<Work>(); work && work->run) work->run();
      return 0;
    }
    return kit::Window::HandleMessage(msg);
  }
};

GuiThreadInvoker::GuiThreadInvoker() : target_(std::make_unique<Target>()), guiThread_(std::this_thread::get_id()) {
  target_->Create();
}

GuiThreadInvoker::~GuiThreadInvoker() { target_->Destroy(); }

bool GuiThreadInvoker::Post(std::function<void()> work) {
  if (std::this_thread::get_id() == guiThread_) {
    work();
    return true;
  }
  return kit::PostMessage(target_->handle(), kRunWork, 0, 0, kit::MakePayload(Work{std::move(work)}));
}

// Giving up does not withdraw the work, which may still run later, so it must not refer to locals
// of the caller.
std::optional<int> GuiThreadInvoker::Call(std::function<int()> work, const std::atomic<bool>* stop,
                                          std::chrono::milliseconds limit) {
  if (std::this_thread::get_id() == guiThread_) return work();
  // Shared with the posted work, which may run (or be dropped) after this call gave up.
  struct Result {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<int> value;
    bool finished = false;
  };
  auto result = std::make_shared<Result>();
  // Whatever happens to the message (run, or dropped with a dead window), the waiter learns it.
  struct Finisher {
    explicit Finisher(std::shared_ptr<Result> r) : result(std::move(r)) {}
    Finisher(const Finisher&) = delete;
    Finisher& operator=(const Finisher&) = delete;
    std::shared_ptr<Result> result;
    ~Finisher() {
      std::lock_guard<std::mutex> lock(result->mutex);
      result->finished = true;
      result->done.notify_all();
    }
  };
  auto finisher = std::make_shared<Finisher>(result);
  const bool queued = Post([work = std::move(work), result, finisher]() mutable {
    // Runs without the lock, so the waiter can still notice stop or the limit meanwhile.
    const int value = work();
    std::lock_guard<std::mutex> lock(result->mutex);
    result->value = value;
  });
  // Leaves the posted work as the only owner; a reference kept here would hold back finished until
  // the limit, even for a dropped message.
  finisher.reset();
  if (!queued) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock<std::mutex> lock(result->mutex);
  while (!result->finished) {
    if (stop && stop->load()) return std::nullopt;
    // Setting stop does not signal the condition, so the wait is cut into slices of at most 50 ms;
    // a timeout is final only once the deadline has passed.
    if (result->done.wait_until(lock,
                                std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(50))) ==
            std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= deadline)
      return std::nullopt;
  }
  // Still empty when the message was dropped without running.
  return result->value;
}

}  // namespace checks
