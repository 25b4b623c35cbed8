#pragma once
// The base of the two prompt windows (CHintUI, CHintExUI): a prompt covers the whole primary
// screen at the main monitor's DPI, stays top-most, cannot be hidden (a close moves it out of the
// way first), swallows Escape, Enter, Alt+F4 and Alt+Tab, drops double clicks, applies DPI
// changes, and shows its text in "HintContentInfo" (also as the tool tip). Subclasses lay out
// their buttons in InitWindow and end with Finish(code). GUI thread.
#include <cstdint>
#include <string>

#include "platform/kit/SkinWindow.h"

namespace ui {

// Result codes: 1 close button, 2 OK / "是", 3 cancel / "否", 0 closed in another way (for
// example replaced by a newer prompt of the same kind).
enum HintResult : int { kHintClosedOtherwise = 0, kHintClose = 1, kHintOk = 2, kHintCancel = 3 };

class CPromptUI : public kit::SkinWindow {
 public:
  ~CPromptUI() override;
  int GetResult() const { return result_; }
  std::intptr_t HandleMessage(kit::Message& msg) override;

 protected:
  explicit CPromptUI(std::wstring text);
  const std::wstring& GetPromptText() const { return text_; }
  // Over the screen at the main monitor's DPI, with the text shown. Subclasses call it first in
  // their InitWindow.
  void PreparePrompt();
  // Records the result and closes the prompt (its modal loop returns the code).
  void Finish(int result);

  void OnCreate() override;
  std::intptr_t MessageHandler(kit::Message& msg, bool& handled) override;
  int OnNcHitTest(QPoint pt) override;
  std::intptr_t HandleCustomMessage(kit::Message& msg, bool& handled) override;

 private:
  std::wstring text_;
  int result_ = kHintClosedOtherwise;
};

}  // namespace ui
