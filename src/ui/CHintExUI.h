#pragma once
// The two-button prompt ("HintExUI.xml": "ok_btn" / "cancle_btn") and its show operation. It
// follows the rules of CHintUI: whole primary screen, top-most, cannot be hidden, swallows
// Escape, Enter, Alt+F4 and Alt+Tab; result codes are the HintResult values. GUI thread; the
// prompt lives on the caller's stack while its modal loop runs.
#include <string>

#include "platform/kit/SkinWindow.h"
#include "ui/HintWindowCommon.h"

namespace ui {

class CHintExUI : public kit::SkinWindow {
 public:
  explicit CHintExUI(std::wstring text);
  ~CHintExUI() override;
  std::wstring GetWindowClassName() const override { return L"HintExUI"; }
  std::wstring GetSkinFile() const override { return L"HintExUI.xml"; }
  int Run(kit::Handle parent);
  int GetResult() const { return result_; }
  std::intptr_t HandleMessage(kit::Message& msg) override;

  static CHintExUI* Current();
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
  int result_ = kHintClosedOtherwise;
};

// Closes the CHintExUI shown now, if any, then shows a new one owned by parent.
int ShowHintEx(const std::wstring& text, kit::Handle parent);

}  // namespace ui
