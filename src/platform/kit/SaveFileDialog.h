#pragma once
// The kit's modal save dialog (the platform's file-save dialog: overwrite prompt, no filter, no
// default extension). Tests install a handler that answers in place of the user.
#include <functional>
#include <string>

#include "platform/kit/Message.h"

namespace kit {

// GUI thread. owner: the window the dialog belongs to (0: none). suggestedName: proposed file
// name. True with *path (full path) when the user confirmed, false when cancelled.
bool ShowSaveFileDialog(Handle owner, const std::wstring& suggestedName, std::wstring* path);

// Called with true before the dialog opens and false after it closed (the program pauses its
// desktop lock meanwhile: the platform's dialog may be another program's window). Null: none.
void SetSystemDialogHook(std::function<void(bool open)> hook);

using SaveFileDialogHandler = std::function<bool(const std::wstring& suggestedName, std::wstring* path)>;
// Null restores the real dialog.
void SetSaveFileDialogHandlerForTesting(SaveFileDialogHandler handler);

}  // namespace kit
