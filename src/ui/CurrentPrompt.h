#pragma once
// The prompt of one kind shown now (CHintUI, CHintExUI): another thread may ask for a prompt
// while one is shown, so the record has a mutex of its own. GUI thread for Run.
#include <mutex>

#include "platform/kit/SkinWindow.h"
#include "ui/CPromptUI.h"

namespace ui {

template <typename T>
class CurrentPrompt {
 public:
  T* Get() {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_;
  }
  // Posts a close to the prompt shown now, if any (it then returns 0 to its caller).
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_) current_->Close(kHintClosedOtherwise);
  }
  // A prompt being destroyed is no longer the current one.
  void Forget(const T* hint) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_ == hint) current_ = nullptr;
  }
  // Creates the prompt, makes it the current one of its kind while its modal loop runs, then puts
  // back the one shown before. Returns the prompt's result code (0 when it could not be created).
  int Run(T& hint, kit::Handle parent) {
    if (!hint.CreateSkinWindow(parent, L"HintUI", kit::WS_POPUP | kit::WS_CLIPCHILDREN, kit::WS_EX_TOOLWINDOW))
      return 0;
    T* previous;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      previous = current_;
      current_ = &hint;
    }
    hint.ShowModal();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A prompt shown while this one ran has ended already; the one before comes back.
      if (current_ == &hint) current_ = (previous && kit::IsWindow(previous->handle())) ? previous : nullptr;
    }
    return hint.GetResult();
  }

 private:
  std::mutex mutex_;
  T* current_ = nullptr;
};

}  // namespace ui
