/*
 * Wraps a Qt text editor in a skin control: a QTextEdit for multi-line text, otherwise a
 * QLineEdit. Attributes are only stored in fields; AttachTo then builds the editor from them, so
 * the choice between the two is made once. After that, the setters update both the field and the
 * live editor. At most one of line_ and rich_ is set, and both are null before attachment, which
 * is why the methods test them. Geometry goes through SetPos, which also runs again when the
 * padding changes.
 */
#include "platform/kit/Edit.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QTextEdit>
#include <algorithm>

namespace kit {

Edit::Edit(std::wstring cls) : Control(std::move(cls)) {}

Edit::~Edit() = default;  // the editor is a child of the control's widget

void Edit::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"password") password_ = ParseBool(v);
  else if (n == L"maxchar") maxChar_ = ParseInt(v);
  else if (n == L"prompttext" || n == L"cuetext") cue_ = v;
  else if (n == L"multiline") multiLine_ = ParseBool(v);
  else if (n == L"readonly") readOnly_ = ParseBool(v);
  else if (n == L"wanttab") wantTab_ = ParseBool(v);
  else if (n == L"wantreturn") wantReturn_ = ParseBool(v);
  else if (n == L"text") pendingText_ = v;
  else Control::SetAttribute(n, v);
}

QWidget* Edit::editor() const {
  if (line_) return line_;
  return rich_;
}

void Edit::AttachTo(SkinWindow* window, Container* parent, QWidget* parentWidget) {
  Control::AttachTo(window, parent, parentWidget);
  // Attaching again keeps the existing editor and the text typed into it.
  if (!line_ && !rich_) CreateEditor(widget());
}

void Edit::CreateEditor(QWidget* parent) {
  QString style = QString("background:transparent;border:none;color:%1;").arg(textColor_.name());
  if (multiLine_) {
    rich_ = new QTextEdit(parent);
    rich_->setFrameShape(QFrame::NoFrame);
    rich_->setStyleSheet("QTextEdit{" + style + "}");
    rich_->setAcceptRichText(false);
    rich_->setReadOnly(readOnly_);
    rich_->setTabChangesFocus(!wantTab_);
    rich_->setPlainText(QString::fromStdWString(pendingText_));
    rich_->setPlaceholderText(QString::fromStdWString(cue_));
    // QTextEdit emits textChanged for setPlainText as well as for typing, so SetText raises the
    // kitSetting property to keep its own changes from being notified.
    QObject::connect(rich_, &QTextEdit::textChanged, rich_, [this] {
      if (rich_->property("kitSetting").toBool()) return;
      Notify("textchanged");
    });
  } else {
    line_ = new QLineEdit(parent);
    line_->setFrame(false);
    line_->setStyleSheet("QLineEdit{" + style + "}");
    line_->setEchoMode(password_ ? QLineEdit::Password : QLineEdit::Normal);
    // Set before the text, so a longer pendingText_ is cut: with maxChar_ 4, "abcdef" becomes
    // "abcd". Zero or less keeps Qt's own limit.
    if (maxChar_ > 0) line_->setMaxLength(maxChar_);
    line_->setPlaceholderText(QString::fromStdWString(cue_));
    line_->setReadOnly(readOnly_);
    line_->setText(QString::fromStdWString(pendingText_));
    // Unlike textChanged, textEdited is not emitted by setText, so this branch needs no kitSetting
    // guard.
    QObject::connect(line_, &QLineEdit::textEdited, line_, [this] { Notify("textchanged"); });
    QObject::connect(line_, &QLineEdit::returnPressed, line_, [this] { Notify("return"); });
  }
  editor()->setFont(Font());
  editor()->setEnabled(IsEnabled());
  // An earlier SetTakesPresses(false) found no editor and only stored the flag, so it is applied
  // here.
  if (!takesPresses_) SetTakesPresses(false);
  widget()->setFocusProxy(editor());
  // Any earlier SetPos had no editor to place; repeating it with the current rectangle lays out
  // the new one.
  SetPos(GetPos());
}

std::wstring Edit::GetText() const {
  if (line_) return line_->text().toStdWString();
  if (rich_) return rich_->toPlainText().toStdWString();
  return pendingText_;
}

void Edit::SetText(const std::wstring& text) {
  pendingText_ = text;
  if (line_) line_->setText(QString::fromStdWString(text));
  if (rich_) {
    rich_->setProperty("kitSetting", true);
    rich_->setPlainText(QString::fromStdWString(text));
    rich_->setProperty("kitSetting", false);
  }
}

void Edit::SetEnabled(bool enabled) {
  Control::SetEnabled(enabled);
  if (editor()) editor()->setEnabled(enabled);
}

void Edit::SetPasswordMode(bool on) {
  password_ = on;
  if (line_) line_->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}
void Edit::SetMaxChar(int n) {
  maxChar_ = n;
  // 32767 is QLineEdit's default maximum, so zero or a negative n lifts an earlier limit.
  if (line_) line_->setMaxLength(n > 0 ? n : 32767);
}
void Edit::SetCueText(const std::wstring& cue) {
  cue_ = cue;
  if (line_) line_->setPlaceholderText(QString::fromStdWString(cue));
  if (rich_) rich_->setPlaceholderText(QString::fromStdWString(cue));
}
void Edit::SetTextPadding(Insets insets) {
  textPadding_ = insets;
  SetPos(GetPos());
}
void Edit::SetReadOnly(bool on) {
  readOnly_ = on;
  if (line_) line_->setReadOnly(on);
  if (rich_) rich_->setReadOnly(on);
}

void Edit::SetTakesPresses(bool on) {
  takesPresses_ = on;
  if (rich_) {
    // setReadOnly resets the interaction flags, which undoes the NoTextInteraction set by the
    // other branch.
    if (on) rich_->setReadOnly(readOnly_);  // Qt's own interaction flags for the mode
    else rich_->setTextInteractionFlags(Qt::NoTextInteraction);
    rich_->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    rich_->viewport()->setCursor(on ? Qt::IBeamCursor : Qt::ArrowCursor);
  }
  if (line_) {
    line_->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    // Mouse events then pass through the line editor to the widget beneath it.
    line_->setAttribute(Qt::WA_TransparentForMouseEvents, !on);
  }
}

void Edit::SetPos(const QRect& rc) {
  Control::SetPos(rc);
  if (QWidget* e = editor()) {
    QRect inner(0, 0, rc.width(), rc.height());
    inner.adjust(Scale(textPadding_.left), Scale(textPadding_.top), -Scale(textPadding_.right),
                 -Scale(textPadding_.bottom));
    if (line_) {
      // One line. An edit centres it in what the insets leave; a rich edit starts its line at
      // the top inset, as the platform's rich edit does (layouts centre it with that inset).
      const int line = QFontMetrics(Font()).height(), margin = 3;  // QLineEdit's own, above and below
      // Example with font height 16 and no insets in a control 30 high: h is min(36, 22) = 22 and
      // top is (30 - 22) / 2 = 4. For RichEditUI with a top inset of 5, top is 5 - 3 = 2, so the
      // margin brings the text back to 5. An inset below 3 would give a negative top, which the
      // max below raises to 0.
      const int h = std::min(inner.height() + 2 * margin, line + 2 * margin);
      const int top = GetClass() == L"RichEditUI" ? inner.top() - margin : inner.top() + (inner.height() - h) / 2;
      inner = QRect(inner.left(), std::max(0, top), inner.width(), h);
    }
    e->setGeometry(inner);
  }
}

void Edit::Paint(QPainter& p) {
  QRect rc(0, 0, GetPos().width(), GetPos().height());
  PaintBackground(p, rc, bkColor_, GetBkImage());
}

}  // namespace kit
