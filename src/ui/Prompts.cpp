#include "ui/Prompts.h"

#include "platform/kit/MessageBox.h"
#include "ui/CHintUI.h"

namespace ui {

int Prompts::ShowPrompt(const std::wstring& text, int type) { return ShowHint(text, type); }

void Prompts::ShowMessageBox(const std::wstring& text, const std::wstring& caption) {
  kit::ShowMessageBox(text, caption, kit::MessageBoxIcon::Information);
}

}  // namespace ui
