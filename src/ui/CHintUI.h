#pragma once
// The modal prompt window and its show operations. A prompt covers the whole primary screen,
// stays top-most, cannot be hidden, and swallows Escape, Enter, Alt+F4 and Alt+Tab. Result codes
// are the HintResult values. GUI thread; the prompt lives on the caller's stack while its modal
// loop runs.
#include <string>

#include "platform/kit/SkinWindow.h"
#include "ui/HintWindowCommon.h"

namespace ui {

// Prompt types of CHintUI (anything else: close button shown, buttons as laid out).
enum HintType : int {
  kHintTypeOk = 1,          // one "确定"
  kHintTypeOkCancel = 2,    // "确定" / "取消" and the close button
  kHintTypeExitNow = 4,     // one "立即退出"
  kHintTypeYesNo = 5,       // "是" / "否"
};

class CHintUI : public kit::SkinWindow {
 public:
  CHintUI(std::wstring text, int type);
  ~CHintUI() override;
  std::wstring GetWindowClassName() const override { return L"HintUI"; }
  std::wstring GetSkinFile() const override { return L"HintUI.xml"; }
  // Creates the window (owner parent, may be 0), registers it as the current CHintUI, runs it
  // modally, unregisters it and returns its result code.
  int Run(kit::Handle parent);
  int GetResult() const { return result_; }
  std::intptr_t HandleMessage(kit::Message& msg) override;

  // The CHintUI shown now (null: none). Guarded by its own mutex.
  static CHintUI* Current();
  // Posts a close to the current CHintUI, if any (it then returns 0 to its caller).
  static void CloseCurrent();

 protected:
  void OnCreate() override;
  void InitWindow() override;
  void OnClick(kit::NotifyMsg& msg) override;
  std::intptr_t MessageHandler(kit::Message& msg, bool& handled) override;
  int OnNcHitTest(QPoint pt) override;
  std::intptr_t HandleCustomMessage(kit::Message& msg, bool& handled) override;

 private:
  std::wstring text_;
  int type_;
  int result_ = kHintClosedOtherwise;
};

// Closes the CHintUI shown now, if any, then shows a new one without parent.
int ShowHint(const std::wstring& text, int type);
// Shows a CHintUI owned by parent; another prompt that is shown stays.
int ShowHintOwned(const std::wstring& text, kit::Handle parent, int type);

}  // namespace ui
