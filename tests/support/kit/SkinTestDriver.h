#pragma once
// Drives skinned windows the way a user would, by control name: real Qt mouse and key events go
// through the kit's normal paths (enabled/visible checks, message filters, notifications). Window
// tests only (library tavro_kit_testsupport); GUI thread.
#include <QPoint>
#include <string>

#include "platform/kit/SkinWindow.h"

namespace kit {

// Presses and releases the left button in the middle of the control. False when it is missing.
bool SimulateClick(Control* control);
bool SimulateClick(SkinWindow& window, const std::wstring& controlName);
// Double click at a client point of the window (goes where the real one would).
void SimulateDoubleClick(SkinWindow& window, QPoint clientPoint);
// A key press (Qt key code and modifiers) to the focused widget of the window, or its host.
void SimulateKey(SkinWindow& window, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

}  // namespace kit
