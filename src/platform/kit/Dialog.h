#pragma once
// The hidden dialog: a window without a widget that runs modally as the program's main loop.
// DoModal creates it, calls OnInitDialog, runs the modal loop until EndDialog, then destroys it
// (WM_DESTROY) and returns the code. WM_CLOSE ends the dialog with IDCANCEL by default.
#include "platform/kit/Window.h"

namespace kit {

class Dialog : public Window {
 public:
  // GUI thread.
  int DoModal();
  void EndDialog(int code);

  std::intptr_t HandleMessage(Message& msg) override;

 protected:
  virtual void OnInitDialog() {}
  // WM_DESTROY handling of the subclass (the window still has its handle).
  virtual void OnDestroy() {}

 private:
  bool ended_ = false;
  int code_ = 0;
};

}  // namespace kit
