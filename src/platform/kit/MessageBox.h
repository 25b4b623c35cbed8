#pragma once
// A modal message box of the kit (the platform's MessageBox). Tests install a handler that answers
// in place of the user and records what was asked.
#include <functional>
#include <string>

namespace kit {

enum class MessageBoxIcon { None, Information, Warning, Error };

// GUI thread (or any thread with a handler installed). Returns 1 (OK).
int ShowMessageBox(const std::wstring& text, const std::wstring& caption,
                   MessageBoxIcon icon = MessageBoxIcon::Information);

using MessageBoxHandler =
    std::function<int(const std::wstring& text, const std::wstring& caption, MessageBoxIcon icon)>;
// Null restores the real box.
void SetMessageBoxHandlerForTesting(MessageBoxHandler handler);

}  // namespace kit
