#pragma once
// Runs work on the GUI thread for a worker: the desktop layer (keyboard hook, monitors) may only
// be used there, and the check runner's probes run on its worker. Work is posted through the
// kit's one message queue, so it runs after everything posted to any window before it.
//
// Construct and destroy on the GUI thread. Call and Post from any thread; on the GUI thread
// itself the work runs at once.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/kit/Window.h"

namespace checks {

class GuiThreadInvoker {
 public:
  GuiThreadInvoker();
  ~GuiThreadInvoker();
  GuiThreadInvoker(const GuiThreadInvoker&) = delete;
  GuiThreadInvoker& operator=(const GuiThreadInvoker&) = delete;

  // Runs work there and waits for its result: nullopt when it did not run within limit, when
  // stop was set while waiting, or when the invoker is gone.
  std::optional<int> Call(std::function<int()> work, const std::atomic<bool>* stop = nullptr,
                          std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Runs work there later; false when it cannot be queued.
  bool Post(std::function<void()> work);

 private:
  class Target;
  std::unique_ptr<Target> target_;
  std::thread::id guiThread_;
};

}  // namespace checks
