#pragma once
// The modal prompt window and its show operations. The prompt rules (whole screen, top-most,
// cannot be hidden, swallowed keys) and the result codes are CPromptUI's. GUI thread; the prompt
// lives on the caller's stack while its modal loop runs.
#include <string>

#include "ui/CPromptUI.h"

namespace ui {

// Prompt types of CHintUI (anything else: close button shown, buttons as laid out).
enum HintType : int {
  kHintTypeOk = 1,        // one "确定"
  kHintTypeOkCancel = 2,  // "确定" / "取消" and the close button
  kHintTypeExitNow = 4,   // one "立即退出"
  kHintTypeYesNo = 5,     // "是" / "否"
};

class CHintUI : public CPromptUI {
 public:
  CHintUI(std::wstring text, int type);
  ~CHintUI() override;
  std::wstring GetWindowClassName() const override { return L"HintUI"; }
  std::wstring GetSkinFile() const override { return L"HintUI.xml"; }
  // Creates the window (owner parent, may be 0), registers it as the current CHintUI, runs it
  // modally, unregisters it and returns its result code.
  int Run(kit::Handle parent);

  // The CHintUI shown now (null: none). Guarded by its own mutex.
  static CHintUI* Current();
  // Posts a close to the current CHintUI, if any (it then returns 0 to its caller).
  static void CloseCurrent();

 protected:
  void InitWindow() override;
  void OnClick(kit::NotifyMsg& msg) override;

 private:
  int type_;
};

// Closes the CHintUI shown now, if any, then shows a new one without parent.
int ShowHint(const std::wstring& text, int type);
// Shows a CHintUI owned by parent; another prompt that is shown stays.
int ShowHintOwned(const std::wstring& text, kit::Handle parent, int type);

}  // namespace ui
