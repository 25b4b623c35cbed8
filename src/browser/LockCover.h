#pragma once
// The cover over the exam page while the exam window's lock does not hold (another client holds
// the keyboard, or the window is not viewable): an opaque window of the kit inside the exam
// window, over all of it, saying that the exam environment is being restored and why. It is a
// native child window (a surface of its own), so it is drawn over the web view. GUI thread.
#include <string>

#include "platform/kit/SkinWindow.h"

namespace browser {

class LockCover : public kit::SkinWindow {
 public:
  std::wstring GetWindowClassName() const override { return L"LockCoverUI"; }
  std::wstring GetSkinFile() const override { return L"LockCoverUI.xml"; }

  // Over the whole of the exam window; reason: "keyboard" or "window". False when it cannot be
  // made (no window to cover).
  bool Cover(kit::Handle examWindow, const std::string& reason);
  void Uncover();
};

}  // namespace browser
