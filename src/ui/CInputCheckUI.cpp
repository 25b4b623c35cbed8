#include "ui/CInputCheckUI.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "ui/CInputMethodManage.h"
#include "ui/WindowIds.h"

namespace ui {

using namespace kit;

// ---------------------------------------------------------------- WindowWorker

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

// ---------------------------------------------------------------- CInputCheckUI

CInputCheckUI::CInputCheckUI(CInputCheckUIDelegate* delegate, std::function<bool()> check)
    : delegate_(delegate), check_(std::move(check)) {
  if (!check_) check_ = [] { return CInputMethodManage::Instance().RunInputCheck(); };
}

CInputCheckUI::~CInputCheckUI() { worker_.Stop(); }

Handle CInputCheckUI::Create(Handle coordinator) {
  return CreateCentered(IDW_INPUT_CHECK, L"InputCheckUI", L"InputCheckUI.xml", coordinator, L"");
}

void CInputCheckUI::InitWindow() {
  ApplyDPI();
  CenterWindow();
  Handle self = handle();
  std::function<bool()> check = check_;
  worker_.Start([self, check](const std::atomic<bool>& stop) {
    bool ok = check();
    if (!stop) PostMessage(self, WM_INPUT_CHECK_RESULT, ok ? 0 : 1);
  });
}

std::intptr_t CInputCheckUI::HandleMessage(Message& msg) {
  if (msg.id == WM_INPUT_CHECK_RESULT) {
    if (msg.wParam == 0) {
      if (delegate_) delegate_->OnInputCheckFinished(true);
    } else if (msg.wParam == 1) {
      if (Control* init = FindControl(L"init_vlayout")) init->SetVisible(false);
      if (Control* err = FindControl(L"err_vlayout")) err->SetVisible(true);
      if (widget()) widget()->update();
    }
    return 0;
  }
  return CTavroExamSystemBaseUI::HandleMessage(msg);
}

void CInputCheckUI::OnClick(NotifyMsg& msg) {
  if (!msg.sender || !delegate_) return;
  const std::wstring& name = msg.sender->GetName();
  if (name == L"check_jump_btn") {
    delegate_->OnInputCheckFinished(true);
  } else if (name == L"check_exit_btn") {
    delegate_->OnInputCheckFinished(false);
  }
}

void CInputCheckUI::OnFinalMessage(Handle handle) {
  worker_.Stop();
  CTavroExamSystemBaseUI::OnFinalMessage(handle);
}

}  // namespace ui
