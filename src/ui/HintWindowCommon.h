#pragma once
// What CHintUI and CHintExUI share: their result codes and the message rules of a prompt. Result
// codes: 1 close button, 2 OK / "是", 3 cancel / "否", 0 closed in another way (for example
// replaced by a newer prompt of the same kind). GUI thread.
#include <mutex>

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

// Creates the prompt, makes it the current one of its kind while its modal loop runs, then puts
// back the one shown before (another thread may ask for a prompt while one is shown).
template <typename T>
int RunRegistered(T& hint, kit::Handle parent, std::mutex& mutex, T*& current, int& result) {
  if (!hint.CreateSkinWindow(parent, L"HintUI", kit::WS_POPUP | kit::WS_CLIPCHILDREN, kit::WS_EX_TOOLWINDOW))
    return 0;
  T* previous;
  {
    std::lock_guard<std::mutex> lock(mutex);
    previous = current;
    current = &hint;
  }
  hint.ShowModal();
  {
    std::lock_guard<std::mutex> lock(mutex);
    // A prompt shown while this one ran has ended already; the one before comes back.
    if (current == &hint) current = (previous && kit::IsWindow(previous->handle())) ? previous : nullptr;
  }
  return result;
}

}  // namespace hint_detail
}  // namespace ui
