#pragma once
// A modal message box of the kit (the platform's MessageBox), always on top. Tests answer the real
// box (tests/support/kit/MessageBoxWatch.h).
#include <string>

namespace kit {

enum class MessageBoxIcon { None, Information, Warning, Error };

// GUI thread. Returns 1 (OK) once the box is answered.
int ShowMessageBox(const std::wstring& text, const std::wstring& caption,
                   MessageBoxIcon icon = MessageBoxIcon::Information);

}  // namespace kit
