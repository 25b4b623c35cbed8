#pragma once
#include "platform/kit/Control.h"

class QLineEdit;
class QTextEdit;

namespace kit {

// Edit (EditUI) and single-line RichEdit: one line of input. Multi-line RichEdit ("multiline")
// is a rich text box, read-only when "readonly" is set. Notifications: "textchanged" on user
// edits, "return" on Return, "setfocus"/"killfocus" not sent.
class Edit : public Control {
 public:
  explicit Edit(std::wstring cls = L"EditUI");
  ~Edit() override;
  std::wstring GetText() const override;
  void SetText(const std::wstring& text) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetEnabled(bool enabled) override;
  void SetPos(const QRect& rc) override;
  void Paint(QPainter& p) override;
  void AttachTo(SkinWindow* window, Container* parent, QWidget* parentWidget) override;

  void SetPasswordMode(bool on);
  bool IsPasswordMode() const { return password_; }
  void SetMaxChar(int n);
  int GetMaxChar() const { return maxChar_; }
  void SetCueText(const std::wstring& cue);
  std::wstring GetCueText() const { return cue_; }
  // Text insets in 96-DPI units.
  void SetTextPadding(Insets insets);
  Insets GetTextPadding() const { return textPadding_; }
  void SetWantTab(bool on) { wantTab_ = on; }
  void SetWantReturn(bool on) { wantReturn_ = on; }
  void SetReadOnly(bool on);
  // false: a press (or double click) in the box places no caret, selects nothing and takes no
  // focus; the wheel still scrolls a long text.
  void SetTakesPresses(bool on);
  bool IsMultiLine() const { return multiLine_; }
  QWidget* editor() const;

 private:
  void CreateEditor(QWidget* parent);
  QLineEdit* line_ = nullptr;
  QTextEdit* rich_ = nullptr;
  bool password_ = false;
  int maxChar_ = 0;
  std::wstring cue_;
  std::wstring pendingText_;
  bool multiLine_ = false;
  bool readOnly_ = false;
  bool takesPresses_ = true;
  bool wantTab_ = false;
  bool wantReturn_ = false;
};

}  // namespace kit
