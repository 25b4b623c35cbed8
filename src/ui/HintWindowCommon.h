#pragma once
// What CHintUI and CHintExUI share: their result codes, the set-up and message rules of a prompt
// and the record of the one of each kind shown now. Result codes: 1 close button, 2 OK / "是",
// 3 cancel / "否", 0 closed in another way (for example replaced by a newer prompt of the same
// kind). GUI thread.
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/kit/SkinWindow.h"

namespace ui {

enum HintResult : int { kHintClosedOtherwise = 0, kHintClose = 1, kHintOk = 2, kHintCancel = 3 };

namespace hint_detail {

// Escape, Enter, Alt+F4 and Alt+Tab do nothing in a prompt.
bool SwallowKey(const kit::Message& msg);
// Over the whole primary screen, top-most.
void CoverScreen(kit::SkinWindow& w);
// The prompt cannot be hidden; a close moves it out of the way first. True when consumed.
bool PromptMessage(kit::SkinWindow& w, kit::Message& msg);

// Puts the prompt over the screen at the main monitor's DPI and shows text in "HintContentInfo"
// (also as its tool tip).
void PreparePrompt(kit::SkinWindow& w, const std::wstring& text);
// DPI changes are applied, double clicks are dropped.
std::intptr_t PromptCustomMessage(kit::SkinWindow& w, kit::Message& msg, bool& handled);

// The prompt of one kind shown now: another thread may ask for a prompt while one is shown.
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
  // back the one shown before.
  int Run(T& hint, kit::Handle parent, int& result) {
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
    return result;
  }

 private:
  std::mutex mutex_;
  T* current_ = nullptr;
};

}  // namespace hint_detail
}  // namespace ui
