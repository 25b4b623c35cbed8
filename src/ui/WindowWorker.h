#pragma once
// The worker slot of a window (the input-method check, the file check): one thread at a time,
// stopped with the window.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace ui {

// One worker thread of a window. Stop sets the stop flag and waits up to the given time; a
// worker still running then is left to finish on its own (orphaned): it must test the flag
// before it reports, and whatever it posts to a window that is gone is dropped by the kit.
class WindowWorker {
 public:
  WindowWorker() = default;
  ~WindowWorker();
  WindowWorker(const WindowWorker&) = delete;
  WindowWorker& operator=(const WindowWorker&) = delete;

  // Stops a previous worker first. work runs on the new thread with the stop flag.
  void Start(std::function<void(const std::atomic<bool>& stop)> work);
  // True when no worker runs any more (it ended in time or none was started).
  bool Stop(std::chrono::milliseconds wait = std::chrono::milliseconds(500));
  bool Running() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace ui
