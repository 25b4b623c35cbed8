#include "ui/WindowWorker.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace ui {

struct WindowWorker::State {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::thread thread;
};

WindowWorker::~WindowWorker() { Stop(); }

void WindowWorker::Start(std::function<void(const std::atomic<bool>& stop)> work) {
  Stop();
  auto state = std::make_shared<State>();
  state->thread = std::thread([state, work = std::move(work)] {
    work(state->stop);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->done = true;
    state->cv.notify_all();
  });
  state_ = state;
}

bool WindowWorker::Stop(std::chrono::milliseconds wait) {
  if (!state_) return true;
  std::shared_ptr<State> state = std::move(state_);
  state->stop = true;
  bool ended;
  {
    std::unique_lock<std::mutex> lock(state->mutex);
    ended = state->cv.wait_for(lock, wait, [&] { return state->done; });
  }
  if (ended) {
    state->thread.join();
  } else {
    state->thread.detach();  // orphaned: the state stays alive with the thread
  }
  return ended;
}

bool WindowWorker::Running() const {
  if (!state_) return false;
  std::lock_guard<std::mutex> lock(state_->mutex);
  return !state_->done;
}

}  // namespace ui
