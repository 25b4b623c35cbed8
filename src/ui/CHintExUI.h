#pragma once
// The two-button prompt ("HintExUI.xml": "ok_btn" / "cancle_btn") and its show operation. The
// prompt rules and result codes are CPromptUI's, as for CHintUI. GUI thread; the prompt lives on
// the caller's stack while its modal loop runs.
#include <string>

#include "ui/CPromptUI.h"

namespace ui {

class CHintExUI : public CPromptUI {
 public:
  explicit CHintExUI(std::wstring text);
  ~CHintExUI() override;
  std::wstring GetWindowClassName() const override { return L"HintExUI"; }
  std::wstring GetSkinFile() const override { return L"HintExUI.xml"; }
  int Run(kit::Handle parent);

  static CHintExUI* Current();
  static void CloseCurrent();

 protected:
  void InitWindow() override;
  void OnClick(kit::NotifyMsg& msg) override;
};

// Closes the CHintExUI shown now, if any, then shows a new one owned by parent.
int ShowHintEx(const std::wstring& text, kit::Handle parent);

}  // namespace ui
