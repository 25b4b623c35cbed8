#pragma once
// The coordinator's prompts without a parent window (PromptService): the hint window and the
// kit's message box. GUI thread.
#include "ui/PromptService.h"

namespace ui {

class Prompts final : public PromptService {
 public:
  int ShowPrompt(const std::wstring& text, int type) override;
  void ShowMessageBox(const std::wstring& text, const std::wstring& caption) override;
};

}  // namespace ui
