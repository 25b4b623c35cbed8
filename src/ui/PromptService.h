#pragma once
// Modal prompts the coordinator shows without a parent window. GUI thread only; both return when
// the candidate has answered.
#include <string>

class PromptService {
 public:
  virtual ~PromptService() = default;
  // A prompt window of the given type; returns the button code.
  virtual int ShowPrompt(const std::wstring& text, int type) = 0;
  // A plain message box (text, caption).
  virtual void ShowMessageBox(const std::wstring& text, const std::wstring& caption) = 0;
};
