/*
 * Parses layout attribute values, carries Qt events to controls, and implements the controls
 * themselves, from the shared base to buttons, editors and layouts. Attributes land in fields
 * first; AttachTo then walks the tree and creates the Qt widgets from them. A layout pass runs
 * SetPos from parents to children in window pixels, and Control::SetPos turns each rectangle into
 * coordinates of the parent's widget. Events travel from ControlWidget to the control's virtual
 * handlers, which change state, ask for a repaint and send notifications through the window.
 * Containers own their children through children_, and a child points back with parent_.
 */
#include "platform/kit/Controls.h"

#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cwctype>

#include "platform/kit/SkinWindow.h"

namespace kit {
namespace {

bool IsTrue(const std::wstring& v) { return v == L"true" || v == L"1"; }
// std::stoi reads a leading number and stops, so "12px" gives 12. Empty, non-numeric and
// out-of-range text throws and becomes 0, which for a width or height means stretch.
int ToInt(const std::wstring& v) {
  try {
    return std::stoi(v);
  } catch (...) {
    return 0;
  }
}
std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

}  // namespace

// Needs a # or 0x prefix; anything unreadable gives an invalid QColor, which background and border
// painting treat as "not set". Up to six digits are taken as opaque RGB, seven or eight carry
// alpha in the top byte: #336699 becomes 0xFF336699, #80336699 keeps alpha 0x80. Short forms are
// not expanded, so #fff is 0xFF000FFF.
QColor ParseColor(const std::wstring& text) {
  std::wstring t = text;
  if (t.rfind(L"#", 0) == 0) t.erase(0, 1);
  else if (t.rfind(L"0x", 0) == 0 || t.rfind(L"0X", 0) == 0) t.erase(0, 2);
  else return QColor();
  if (t.empty() || t.size() > 8) return QColor();
  for (wchar_t c : t)
    if (!std::iswxdigit(c)) return QColor();
  unsigned long v = std::stoul(t, nullptr, 16);
  if (t.size() <= 6) v |= 0xFF000000ul;
  return QColor::fromRgba(static_cast<QRgb>(v));
}

// Reads left, top, right, bottom. Missing values at the end keep the default of Insets, while an
// empty one between commas becomes 0: "10,,30" sets left 10, top 0, right 30 and leaves bottom
// alone.
Insets ParseInsets(const std::wstring& text) {
  Insets r;
  int* f[4] = {&r.left, &r.top, &r.right, &r.bottom};
  size_t start = 0;
  for (int i = 0; i < 4 && start <= text.size(); ++i) {
    size_t comma = text.find(L',', start);
    *f[i] = ToInt(text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  return r;
}

// Tags may be written with angle or curly brackets and are matched without regard to case. Known
// ones become HTML or, for spacing and font marks, nothing; other text is escaped so that stray
// brackets show as typed. In "a<5{b}x{/b}" the angle bracket has no partner and is escaped, while
// x becomes bold.
QString MarkupToHtml(const std::wstring& text) {
  QString out;
  size_t i = 0;
  auto esc = [&out](wchar_t c) {
    switch (c) {
      case L'<': out += "&lt;"; break;
      case L'>': out += "&gt;"; break;
      case L'&': out += "&amp;"; break;
      case L'\n': out += "<br/>"; break;
      default: out += QString::fromWCharArray(&c, 1);
    }
  };
  while (i < text.size()) {
    wchar_t c = text[i];
    if (c == L'<' || c == L'{') {
      wchar_t close = c == L'<' ? L'>' : L'}';
      size_t end = text.find(close, i + 1);
      if (end != std::wstring::npos) {
        std::wstring tag = text.substr(i + 1, end - i - 1);
        std::wstring name = Lower(tag.substr(0, tag.find(L' ')));
        std::wstring arg = tag.find(L' ') == std::wstring::npos ? L"" : tag.substr(tag.find(L' ') + 1);
        bool known = true;
        if (name == L"c") {
          QColor col = ParseColor(arg);
          // An unreadable colour still opens a span, in black, so that the later {/c} has
          // something to close. name() gives #RRGGBB, so alpha is dropped.
          out += QString("<span style=\"color:%1\">").arg(col.isValid() ? col.name() : "#000000");
        } else if (name == L"/c") out += "</span>";
        else if (name == L"b" || name == L"/b" || name == L"i" || name == L"/i" || name == L"u" ||
                 name == L"/u") out += "<" + QString::fromStdWString(name) + ">";
        else if (name == L"n") out += "<br/>";
        else if (name == L"y" || name == L"x" || name == L"/y" || name == L"/x" || name == L"p" ||
                 name == L"/p" || name == L"f" || name == L"/f") { /* spacing and font marks */ }
        else known = false;
        if (known) {
          i = end + 1;
          continue;
        }
      }
    }
    esc(c);
    ++i;
  }
  return out;
}

// ---------------------------------------------------------------- ControlWidget

ControlWidget::ControlWidget(Control* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  setAttribute(Qt::WA_Hover, false);
  setMouseTracking(false);
}

void ControlWidget::paintEvent(QPaintEvent*) {
  if (!owner_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  owner_->Paint(p);
}

void ControlWidget::mousePressEvent(QMouseEvent* e) {
  if (owner_ && owner_->WantsMouse() && e->button() == Qt::LeftButton) {
    owner_->pressed_ = true;
    owner_->OnMousePress(e->position().toPoint());
    update();
    e->accept();
    return;
  }
  e->ignore();
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (owner_ && owner_->WantsMouse() && e->button() == Qt::LeftButton) {
    bool was = owner_->pressed_;
    // Cleared before OnMouseRelease runs, so code reacting to the click finds the control
    // released. The old value is kept in was, because a release without a press here must not
    // count.
    owner_->pressed_ = false;
    update();
    if (was && rect().contains(e->position().toPoint())) owner_->OnMouseRelease(e->position().toPoint());
    e->accept();
    return;
  }
  e->ignore();
}

// On a double click Qt sends press, release, double click, release. The second press is swallowed
// here without setting pressed_, so the last release finds it false and a double click activates a
// button once.
void ControlWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (owner_ && owner_->WantsMouse()) {
    e->accept();
    return;
  }
  e->ignore();
}

void ControlWidget::enterEvent(QEnterEvent*) {
  if (owner_) owner_->OnMouseEnter();
}
void ControlWidget::leaveEvent(QEvent*) {
  if (owner_) owner_->OnMouseLeave();
}
void ControlWidget::wheelEvent(QWheelEvent* e) {
  if (owner_) owner_->OnWheel(e->angleDelta().y());
  // Ignoring the event passes it to the parent widget, which is how turning the wheel over a list
  // row reaches the list's OnWheel.
  e->ignore();
}

// ---------------------------------------------------------------- Control

Control::Control(std::wstring className) : class_(std::move(className)) {}

Control::~Control() {
  if (widget_) {
    widget_->Detach();
    delete widget_.data();
  }
}

void Control::AttachTo(SkinWindow* window, Container* parent, QWidget* parentWidget) {
  window_ = window;
  parent_ = parent;
  if (!widget_) widget_ = new ControlWidget(this, parentWidget);
  else widget_->setParent(parentWidget);
  widget_->setVisible(visible_);
  widget_->setEnabled(enabled_);
  if (hand_) widget_->setCursor(Qt::PointingHandCursor);
  ApplyToolTip();
  if (!pos_.isNull()) SetPos(pos_);
  OnAttached();
}

void Control::SetText(const std::wstring& text) {
  if (text_ == text) return;
  text_ = text;
  Invalidate();
}

void Control::SetToolTip(const std::wstring& tip) {
  tooltip_ = tip;
  ApplyToolTip();
}

void Control::ApplyToolTip() {
  if (widget_) widget_->setToolTip(QString::fromStdWString(tooltip_));
}

bool Control::IsVisibleInTree() const {
  for (const Control* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

void Control::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  if (widget_) widget_->setVisible(visible);
  NeedUpdate();
}

void Control::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (widget_) widget_->setEnabled(enabled);
  Invalidate();
}

void Control::SetBkImage(const std::wstring& image) {
  bkImage_ = image;
  Invalidate();
}
void Control::SetBkColor(QColor color) {
  bkColor_ = color;
  Invalidate();
}
void Control::SetTextColor(QColor color) {
  textColor_ = color;
  Invalidate();
}
void Control::SetBorder(QColor color, int size, int round) {
  borderColor_ = color;
  borderSize_ = size;
  borderRound_ = round;
  Invalidate();
}
void Control::SetFontSize(int px, bool bold) {
  fontSize_ = px;
  bold_ = bold;
  Invalidate();
}
void Control::SetHandCursor(bool hand) {
  hand_ = hand;
  if (widget_) {
    if (hand) widget_->setCursor(Qt::PointingHandCursor);
    else widget_->unsetCursor();
  }
}
bool Control::HasHandCursor() const {
  return hand_ && widget_ && widget_->cursor().shape() == Qt::PointingHandCursor;
}

void Control::SetFixedWidth(int w) {
  fixedW_ = std::max(0, w);
  NeedUpdate();
}
void Control::SetFixedHeight(int h) {
  fixedH_ = std::max(0, h);
  NeedUpdate();
}
void Control::SetMinMax(int minW, int maxW, int minH, int maxH) {
  minW_ = minW;
  maxW_ = maxW;
  minH_ = minH;
  maxH_ = maxH;
  NeedUpdate();
}
void Control::SetPadding(Insets p) {
  padding_ = p;
  NeedUpdate();
}
void Control::SetFloat(bool on) {
  float_ = on;
  NeedUpdate();
}
void Control::SetFloatPos(const QRect& pos) {
  // LayoutFloats takes just the top-left corner from here and the size from fixedW_ and fixedH_,
  // so a later SetFixedWidth resizes a floating control. SetFloatPos does not turn floating on;
  // that is SetFloat or the float attribute.
  floatPos_ = pos;
  if (fixedW_ == 0) fixedW_ = pos.width();
  if (fixedH_ == 0) fixedH_ = pos.height();
  fixedW_ = pos.width();
  fixedH_ = pos.height();
  NeedUpdate();
}

Control* Control::FindControl(const std::wstring& name) {
  return (!name.empty() && name_ == name) ? this : nullptr;
}

void Control::SetFocus() {
  if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}
bool Control::IsFocused() const { return widget_ && widget_->hasFocus(); }

void Control::NeedUpdate() {
  if (window_) window_->NeedUpdate();
}
void Control::Invalidate() {
  if (widget_) widget_->update();
}

int Control::Scale(int v) const { return window_ ? window_->Scale(v) : v; }

QFont Control::Font() const {
  QFont f = window_ ? window_->DefaultFont() : QFont();
  if (fontSize_ > 0) f.setPixelSize(std::max(1, Scale(fontSize_)));
  if (bold_) f.setBold(true);
  return f;
}

void Control::SetPos(const QRect& rc) {
  pos_ = rc;
  if (!widget_) return;
  QPoint origin = parent_ ? parent_->ChildOriginFor(this) : QPoint(0, 0);
  widget_->setGeometry(rc.translated(-origin));
}

QSize Control::EstimateSize(QSize available) const {
  return QSize(fixedW_ ? Scale(fixedW_) : available.width(), fixedH_ ? Scale(fixedH_) : available.height());
}

void Control::OnMouseEnter() {
  hot_ = true;
  Invalidate();
  Notify("mouseenter");
}
void Control::OnMouseLeave() {
  hot_ = false;
  Invalidate();
  Notify("mouseleave");
}

void Control::Notify(const char* type, std::uintptr_t wParam, std::intptr_t lParam) {
  if (window_) window_->SendNotify(this, type, wParam, lParam);
}

// Writes the fields directly, with no repaint, relayout or notification, unlike the setters. It
// suits a tree that is still being built: AttachTo and the next layout pass pick the values up.
// Subclasses test their own names first and hand the rest down to here.
void Control::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"name") name_ = v;
  else if (n == L"text") text_ = v;
  else if (n == L"tooltip") tooltip_ = v;
  else if (n == L"visible") visible_ = IsTrue(v);
  else if (n == L"enabled") enabled_ = IsTrue(v);
  else if (n == L"width") fixedW_ = ToInt(v);
  else if (n == L"height") fixedH_ = ToInt(v);
  else if (n == L"minwidth") minW_ = ToInt(v);
  else if (n == L"maxwidth") maxW_ = ToInt(v);
  else if (n == L"minheight") minH_ = ToInt(v);
  else if (n == L"maxheight") maxH_ = ToInt(v);
  else if (n == L"padding") padding_ = ParseInsets(v);
  else if (n == L"textpadding") textPadding_ = ParseInsets(v);
  else if (n == L"float") float_ = IsTrue(v);
  else if (n == L"pos") {
    Insets p = ParseInsets(v);
    floatPos_ = QRect(QPoint(p.left, p.top), QPoint(p.right - 1, p.bottom - 1));
    fixedW_ = p.right - p.left;
    fixedH_ = p.bottom - p.top;
  } else if (n == L"bkcolor") bkColor_ = ParseColor(v);
  else if (n == L"bkimage") bkImage_ = v;
  else if (n == L"textcolor") textColor_ = ParseColor(v);
  else if (n == L"disabledtextcolor") disabledTextColor_ = ParseColor(v);
  else if (n == L"bordercolor") borderColor_ = ParseColor(v);
  else if (n == L"bordersize") borderSize_ = ToInt(v);
  else if (n == L"borderround") borderRound_ = ToInt(v);
  else if (n == L"fontsize") fontSize_ = ToInt(v);
  else if (n == L"bold") bold_ = IsTrue(v);
  else if (n == L"align") {
    std::wstring a = Lower(v);
    alignH_ = a.find(L"center") != std::wstring::npos ? 1 : a.find(L"right") != std::wstring::npos ? 2 : 0;
    if (a.find(L"top") != std::wstring::npos) vcenter_ = false;
  } else if (n == L"wordwrap" || n == L"multiline") wrap_ = IsTrue(v);
  else if (n == L"showhtml") html_ = IsTrue(v);
  else if (n == L"endellipsis") endEllipsis_ = IsTrue(v);
  else if (n == L"cursor") hand_ = Lower(v) == L"hand";
  else if (n == L"tag") tag_ = static_cast<std::uintptr_t>(ToInt(v));
  else if (n == L"userdata") userData_ = v;
}

void Control::PaintBackground(QPainter& p, const QRect& rc, QColor bk, const std::wstring& image) {
  int round = Scale(borderRound_);
  QPainterPath path;
  path.addRoundedRect(QRectF(rc).adjusted(0.5, 0.5, -0.5, -0.5), round, round);
  if (bk.isValid() && bk.alpha() > 0) p.fillPath(path, bk);
  if (!image.empty() && window_) {
    QPixmap pm = LoadSkinPicture(window_->GetArchive().get(), image);
    if (!pm.isNull()) {
      if (round > 0) {
        // save and restore bracket the clip, since otherwise the rounded clip would stay on the
        // painter and cut the border and text drawn after it.
        p.save();
        p.setClipPath(path);
        p.drawPixmap(rc, pm);
        p.restore();
      } else {
        p.drawPixmap(rc, pm);
      }
    }
  }
  if (borderSize_ > 0 && borderColor_.isValid()) {
    p.setPen(QPen(borderColor_, Scale(borderSize_)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  }
}

void Control::PaintText(QPainter& p, const QRect& rcAll, const std::wstring& text, QColor color) {
  if (text.empty()) return;
  QRect rc = rcAll.adjusted(Scale(textPadding_.left), Scale(textPadding_.top), -Scale(textPadding_.right),
                            -Scale(textPadding_.bottom));
  QFont f = Font();
  p.setFont(f);
  if (html_) {
    QTextDocument doc;
    doc.setDefaultFont(f);
    doc.setDocumentMargin(0);
    doc.setTextWidth(rc.width());
    QString align = alignH_ == 1 ? "center" : alignH_ == 2 ? "right" : "left";
    doc.setHtml(QString("<div align=\"%1\" style=\"color:%2\">%3</div>")
                    .arg(align, color.name(), MarkupToHtml(text)));
    qreal h = doc.size().height();
    // Centres the laid-out height: 20 pixels of text in a 30-pixel area start 5 below its top.
    // Text taller than the area gives a negative offset and runs over equally at top and bottom.
    qreal y = vcenter_ ? rc.top() + (rc.height() - h) / 2 : rc.top();
    p.save();
    p.translate(rc.left(), y);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, color);
    doc.documentLayout()->draw(&p, ctx);
    p.restore();
    return;
  }
  int flags = (alignH_ == 1 ? Qt::AlignHCenter : alignH_ == 2 ? Qt::AlignRight : Qt::AlignLeft) |
              (vcenter_ ? Qt::AlignVCenter : Qt::AlignTop);
  QString s = QString::fromStdWString(text);
  if (wrap_) flags |= Qt::TextWordWrap;
  else if (endEllipsis_) s = QFontMetrics(f).elidedText(s, Qt::ElideRight, rc.width());
  p.setPen(color);
  p.drawText(rc, flags, s);
}

void Control::Paint(QPainter& p) {
  QRect rc(0, 0, pos_.width(), pos_.height());
  PaintBackground(p, rc, bkColor_, bkImage_);
  PaintText(p, rc, text_, enabled_ ? textColor_ : disabledTextColor_);
}

// ---------------------------------------------------------------- Button / Option

Button::Button(std::wstring cls) : Control(std::move(cls)) {
  // Runs before any layout attribute, so a layout can still override it. A virtual call in a
  // constructor resolves to Button's own version, also while an Option is being built.
  SetAttribute(L"align", L"center");
}

void Button::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"hotbkcolor") hotBk_ = ParseColor(v);
  else if (n == L"pushedbkcolor") pushedBk_ = ParseColor(v);
  else if (n == L"disabledbkcolor") disabledBk_ = ParseColor(v);
  else if (n == L"hottextcolor") hotText_ = ParseColor(v);
  else if (n == L"normalimage") normalImage_ = v;
  else if (n == L"hotimage") hotImage_ = v;
  else if (n == L"pushedimage") pushedImage_ = v;
  else if (n == L"disabledimage") disabledImage_ = v;
  else Control::SetAttribute(n, v);
}

// Picks colours by state, in the order disabled, pressed, hovered, normal; a value that is not set
// falls back to a weaker state. A pressed button without a pushed colour takes the hot colour,
// then the normal one, but its picture falls back straight to normalImage_.
void Button::Paint(QPainter& p) {
  QRect rc(0, 0, GetPos().width(), GetPos().height());
  QColor bk = bkColor_;
  std::wstring img = normalImage_;
  QColor tc = textColor_;
  if (!IsEnabled()) {
    if (disabledBk_.isValid()) bk = disabledBk_;
    if (!disabledImage_.empty()) img = disabledImage_;
    tc = disabledTextColor_;
  } else if (pressed_) {
    if (pushedBk_.isValid()) bk = pushedBk_;
    else if (hotBk_.isValid()) bk = hotBk_;
    if (!pushedImage_.empty()) img = pushedImage_;
    if (hotText_.isValid()) tc = hotText_;
  } else if (hot_) {
    if (hotBk_.isValid()) bk = hotBk_;
    if (!hotImage_.empty()) img = hotImage_;
    if (hotText_.isValid()) tc = hotText_;
  }
  PaintBackground(p, rc, bk, GetBkImage());
  if (!img.empty()) PaintBackground(p, rc, QColor(), img);
  PaintText(p, rc, GetText(), tc);
}

void Button::OnMousePress(QPoint) {}
void Button::OnMouseRelease(QPoint) { Activate(); }

// The check matters for calls from code: Qt keeps the mouse away from disabled or hidden widgets,
// but a direct call has no such filter. False means no notification was sent.
bool Button::Activate() {
  if (!IsEnabled() || !IsVisibleInTree()) return false;
  Notify("click");
  return true;
}

void Option::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"group") group_ = v;
  else if (n == L"selected") selected_ = IsTrue(v);
  else if (n == L"selectedbkcolor") selectedBk_ = ParseColor(v);
  else if (n == L"selectedtextcolor") selectedText_ = ParseColor(v);
  else if (n == L"selectedimage") selectedImage_ = v;
  else Button::SetAttribute(n, v);
}

void Option::Paint(QPainter& p) {
  if (!selected_) {
    Button::Paint(p);
    return;
  }
  QRect rc(0, 0, GetPos().width(), GetPos().height());
  PaintBackground(p, rc, selectedBk_.isValid() ? selectedBk_ : bkColor_, GetBkImage());
  if (!selectedImage_.empty()) PaintBackground(p, rc, QColor(), selectedImage_);
  PaintText(p, rc, GetText(), selectedText_.isValid() ? selectedText_ : textColor_);
}

bool Option::Activate() {
  if (!IsEnabled() || !IsVisibleInTree()) return false;
  // A grouped option acts like a radio button: activating the selected one leaves it selected. An
  // option without a group toggles. Either way the state is settled before click is sent, so a
  // handler reads the new value.
  if (!group_.empty()) {
    if (!selected_) Selected(true);
  } else {
    Selected(!selected_);
  }
  Notify("click");
  return true;
}

// Setting the current value again does nothing, not even a notification. selected_ changes before
// SelectOptionInGroup is called, so the window finds this option already selected while it deals
// with the group. Without a window, or when deselecting, the group is left alone.
void Option::Selected(bool selected, bool notify) {
  if (selected_ == selected) return;
  selected_ = selected;
  if (selected && !group_.empty() && GetWindow()) GetWindow()->SelectOptionInGroup(this);
  Invalidate();
  if (notify) Notify("selectchanged");
}

// ---------------------------------------------------------------- Edit

Edit::Edit(std::wstring cls) : Control(std::move(cls)) {}

Edit::~Edit() = default;  // the editor is a child of the control's widget

// These values are kept for CreateEditor, which reads them once; the text waits in pendingText_
// because no editor exists before AttachTo. multiline is taken here and decides the editor type,
// so it does not reach the wrap setting of Control.
void Edit::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"password") password_ = IsTrue(v);
  else if (n == L"maxchar") maxChar_ = ToInt(v);
  else if (n == L"prompttext" || n == L"cuetext") cue_ = v;
  else if (n == L"multiline") multiLine_ = IsTrue(v);
  else if (n == L"readonly") readOnly_ = IsTrue(v);
  else if (n == L"wanttab") wantTab_ = IsTrue(v);
  else if (n == L"wantreturn") wantReturn_ = IsTrue(v);
  else if (n == L"text") pendingText_ = v;
  else Control::SetAttribute(n, v);
}

QWidget* Edit::editor() const {
  if (line_) return line_;
  return rich_;
}

void Edit::AttachTo(SkinWindow* window, Container* parent, QWidget* parentWidget) {
  // The base call must come first, since it creates the widget that becomes the editor's parent.
  // Attaching again keeps the existing editor and the text typed into it.
  Control::AttachTo(window, parent, parentWidget);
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
    QObject::connect(rich_, &QTextEdit::textChanged, rich_, [this] {
      // setPlainText also emits textChanged, so SetText raises this property to keep changes made
      // by code from being notified as typing. QLineEdit needs no such flag: textEdited fires for
      // user edits alone.
      if (rich_->property("kitSetting").toBool()) return;
      Notify("textchanged");
    });
  } else {
    line_ = new QLineEdit(parent);
    line_->setFrame(false);
    line_->setStyleSheet("QLineEdit{" + style + "}");
    line_->setEchoMode(password_ ? QLineEdit::Password : QLineEdit::Normal);
    if (maxChar_ > 0) line_->setMaxLength(maxChar_);
    line_->setPlaceholderText(QString::fromStdWString(cue_));
    line_->setReadOnly(readOnly_);
    line_->setText(QString::fromStdWString(pendingText_));
    QObject::connect(line_, &QLineEdit::textEdited, line_, [this] { Notify("textchanged"); });
    QObject::connect(line_, &QLineEdit::returnPressed, line_, [this] { Notify("return"); });
  }
  editor()->setFont(Font());
  editor()->setEnabled(IsEnabled());
  // Focus given to the control's widget goes to the editor, which makes Control::SetFocus and
  // IsFocused work for an Edit unchanged.
  widget()->setFocusProxy(editor());
  // A SetPos call inside Control::AttachTo came before there was an editor, so the editor's
  // geometry is set here.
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
  // 32767 is QLineEdit's default maximum, so 0 or less takes a limit away again.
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

void Edit::SetPos(const QRect& rc) {
  Control::SetPos(rc);
  if (QWidget* e = editor()) {
    QRect inner(0, 0, rc.width(), rc.height());
    inner.adjust(Scale(textPadding_.left), Scale(textPadding_.top), -Scale(textPadding_.right),
                 -Scale(textPadding_.bottom));
    if (line_) {
      // One line, vertically centred in what the insets leave.
      int h = std::min(inner.height(), QFontMetrics(Font()).height() + 6);
      // With 40 pixels inside the insets and a font height of 16, h is 22 and the editor starts 9
      // pixels down. A multi-line editor skips this and fills the whole inner area.
      inner = QRect(inner.left(), inner.top() + (inner.height() - h) / 2, inner.width(), h);
    }
    e->setGeometry(inner);
  }
}

void Edit::Paint(QPainter& p) {
  QRect rc(0, 0, GetPos().width(), GetPos().height());
  PaintBackground(p, rc, bkColor_, GetBkImage());
}

// ---------------------------------------------------------------- Progress

void Progress::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"min") min_ = ToInt(v);
  else if (n == L"max") max_ = ToInt(v);
  else if (n == L"value") value_ = ToInt(v);
  else if (n == L"forecolor") fore_ = ParseColor(v);
  else Control::SetAttribute(n, v);
}

void Progress::SetRange(int min, int max) {
  min_ = min;
  // std::clamp needs min_ <= max_, so a reversed range collapses to min. SetValue then pulls the
  // old value into the new range.
  max_ = std::max(min, max);
  SetValue(value_);
}

void Progress::SetValue(int v) {
  value_ = std::clamp(v, min_, max_);
  Invalidate();
}

void Progress::Paint(QPainter& p) {
  QRect rc(0, 0, GetPos().width(), GetPos().height());
  PaintBackground(p, rc, bkColor_, GetBkImage());
  // An empty range has nothing to show and would make the next line divide by zero.
  if (max_ <= min_) return;
  // Multiplied in long long before dividing, which keeps precision and avoids int overflow: width
  // 200, range 0 to 100, value 25 gives 50.
  int w = static_cast<int>(static_cast<long long>(rc.width()) * (value_ - min_) / (max_ - min_));
  if (w <= 0) return;
  QPainterPath path;
  qreal r = std::min<qreal>(rc.height() / 2.0, Scale(4));
  path.addRoundedRect(QRectF(0, 0, w, rc.height()), r, r);
  p.fillPath(path, fore_);
}

// ---------------------------------------------------------------- Animation

Animation::~Animation() = default;  // the timer is a child of the widget

// count is at least 1 because it is the divisor in the frame step, and interval is at least 10 ms
// so that a tiny value cannot flood the event loop.
void Animation::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"frames") pattern_ = v;
  else if (n == L"count") count_ = std::max(1, ToInt(v));
  else if (n == L"interval") interval_ = std::max(10, ToInt(v));
  else if (n == L"autoplay") autoplay_ = IsTrue(v);
  else Control::SetAttribute(n, v);
}

void Animation::OnAttached() {
  // OnAttached runs on each attach, so the timer is made once. It belongs to the widget and ends
  // with it, which keeps the lambda from firing after the control is gone.
  if (!timer_) {
    timer_ = new QTimer(widget());
    QObject::connect(timer_, &QTimer::timeout, widget(), [this] {
      frame_ = (frame_ + 1) % count_;
      Invalidate();
    });
  }
  if (autoplay_) Play();
}

void Animation::Play() {
  if (timer_) timer_->start(interval_);
}
void Animation::Stop() {
  if (timer_) timer_->stop();
}
bool Animation::IsPlaying() const { return timer_ && timer_->isActive(); }

void Animation::Paint(QPainter& p) {
  Control::Paint(p);
  if (pattern_.empty()) return;
  QString name = QString::asprintf(QString::fromStdWString(pattern_).toUtf8().constData(), frame_);
  QRect rc(0, 0, GetPos().width(), GetPos().height());
  PaintBackground(p, rc, QColor(), name.toStdWString());
}

// ---------------------------------------------------------------- Containers

Container::~Container() { children_.clear(); }

void Container::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"inset") inset_ = ParseInsets(v);
  else if (n == L"childpadding") childPadding_ = ToInt(v);
  else Control::SetAttribute(n, v);
}

void Container::AttachTo(SkinWindow* window, Container* parent, QWidget* parentWidget) {
  Control::AttachTo(window, parent, parentWidget);
  for (auto& c : children_) c->AttachTo(window, this, ChildParentWidget());
}

// Depth first in child order, self before children, so of several controls with one name the first
// in that order is returned.
Control* Container::FindControl(const std::wstring& name) {
  if (Control* self = Control::FindControl(name)) return self;
  for (auto& c : children_)
    if (Control* found = c->FindControl(name)) return found;
  return nullptr;
}

bool Container::Add(Control* child) { return AddAt(child, GetCount()); }

// On success the container owns child. On false it does not, and the caller keeps it. index may
// equal GetCount(), which appends. Before the container has a window just the parent link is set;
// AttachTo reaches the child later.
bool Container::AddAt(Control* child, int index) {
  if (!child || index < 0 || index > GetCount()) return false;
  children_.insert(children_.begin() + index, std::unique_ptr<Control>(child));
  child->parent_ = this;
  if (GetWindow()) {
    child->AttachTo(GetWindow(), this, ChildParentWidget());
    NeedUpdate();
  }
  return true;
}

bool Container::Remove(Control* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() == child) {
      // Destroys the child and with it the widget, so the caller's pointer is dangling afterwards.
      children_.erase(it);
      NeedUpdate();
      return true;
    }
  }
  return false;
}

void Container::RemoveAll() {
  children_.clear();
  NeedUpdate();
}

Control* Container::GetItemAt(int index) const {
  return index >= 0 && index < GetCount() ? children_[index].get() : nullptr;
}

int Container::GetItemIndex(Control* child) const {
  for (int i = 0; i < GetCount(); ++i)
    if (children_[i].get() == child) return i;
  return -1;
}

void Container::LayoutFloats(const QRect& rc) {
  for (auto& c : children_) {
    if (!c->float_ || !c->visible_) continue;
    QRect fp = c->floatPos_;
    // Relative to rc itself, without the inset: with rc at (100,50) and floatPos_ at (10,5), scale
    // 1, the child lands at (110,55).
    c->SetPos(QRect(rc.left() + Scale(fp.left()), rc.top() + Scale(fp.top()), Scale(c->fixedW_),
                    Scale(c->fixedH_)));
  }
}

namespace {
// One axis of a box layout: fixed sizes, stretch shares, paddings.
struct Slot {
  Control* c;
  int size = 0;
  bool stretch = false;
};

// What a box layout reads of a child along one axis (paddings already scaled).
struct AxisSpan {
  int before = 0, after = 0;
  int fixed = 0;
  int min = 0, max = 0;
};
}  // namespace

// Children follow one another along the main axis (x for a horizontal layout, y for a vertical
// one) and fill the cross axis; both layouts share this so they cannot drift apart.
void Container::LayoutBox(const QRect& rc, bool horizontal) {
  // Called with its class name because the virtual SetPos of the layouts leads back into LayoutBox
  // and would recurse without end.
  Control::SetPos(rc);
  QRect in = rc.adjusted(Scale(inset_.left), Scale(inset_.top), -Scale(inset_.right), -Scale(inset_.bottom));
  auto xSpan = [this](const Control* c) {
    Insets p = c->GetPadding();
    return AxisSpan{Scale(p.left), Scale(p.right), c->GetFixedWidth(), c->minW_, c->maxW_};
  };
  auto ySpan = [this](const Control* c) {
    Insets p = c->GetPadding();
    return AxisSpan{Scale(p.top), Scale(p.bottom), c->GetFixedHeight(), c->minH_, c->maxH_};
  };
  auto mainSpan = [&](const Control* c) { return horizontal ? xSpan(c) : ySpan(c); };
  auto crossSpan = [&](const Control* c) { return horizontal ? ySpan(c) : xSpan(c); };
  const int mainExtent = horizontal ? in.width() : in.height();
  const int crossExtent = horizontal ? in.height() : in.width();
  const int crossStart = horizontal ? in.top() : in.left();

  std::vector<Slot> items;
  int used = 0, stretchCount = 0;
  // First pass: sums paddings and fixed sizes and counts the stretching children; what is left
  // over is shared out in the second pass. Hidden and floating children take no room, nor a gap.
  for (auto& c : children_) {
    if (!c->IsVisible() || c->IsFloat()) continue;
    Slot s{c.get()};
    AxisSpan m = mainSpan(c.get());
    used += m.before + m.after;
    if (m.fixed > 0) s.size = Scale(m.fixed);
    else {
      s.stretch = true;
      ++stretchCount;
    }
    used += s.size;
    items.push_back(s);
  }
  // n children have n - 1 gaps. The empty test is needed because size() is unsigned and 0 - 1
  // would wrap.
  if (!items.empty()) used += Scale(childPadding_) * static_cast<int>(items.size() - 1);
  int remain = std::max(0, mainExtent - used);
  int at = horizontal ? in.left() : in.top();
  int left = stretchCount;
  for (auto& s : items) {
    AxisSpan m = mainSpan(s.c);
    AxisSpan x = crossSpan(s.c);
    if (s.stretch) {
      // The last stretching child takes the whole rest, so rounding loses no pixel: 100 for three
      // gives 33, then 67 / 2 = 33, then 34.
      s.size = left == 1 ? remain : remain / left;
      remain -= s.size;
      --left;
      // Limits apply after the share is deducted, so what a child gives up or takes extra does not
      // change the others' shares.
      s.size = std::clamp(s.size, Scale(m.min), Scale(m.max));
    }
    at += m.before;
    int extent = crossExtent - x.before - x.after;
    if (x.fixed > 0) extent = std::min(extent, Scale(x.fixed));
    extent = std::clamp(extent, std::min(Scale(x.min), crossExtent), Scale(x.max));
    int cross = crossStart + x.before;
    // Fixed-height children sit in the vertical middle of the row.
    if (horizontal && x.fixed > 0) cross = crossStart + x.before + (crossExtent - x.before - x.after - extent) / 2;
    int size = std::max(0, s.size);
    extent = std::max(0, extent);
    s.c->SetPos(horizontal ? QRect(at, cross, size, extent) : QRect(cross, at, extent, size));
    at += s.size + m.after + Scale(childPadding_);
  }
  LayoutFloats(rc);
}

void VerticalLayout::SetPos(const QRect& rc) { LayoutBox(rc, false); }

QSize VerticalLayout::EstimateSize(QSize available) const { return Control::EstimateSize(available); }

void HorizontalLayout::SetPos(const QRect& rc) { LayoutBox(rc, true); }

QSize HorizontalLayout::EstimateSize(QSize available) const { return Control::EstimateSize(available); }

void TabLayout::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"selectedid") current_ = ToInt(v);
  else Container::SetAttribute(n, v);
}

bool TabLayout::Add(Control* child) {
  bool ok = Container::Add(child);
  Apply();
  return ok;
}

bool TabLayout::Remove(Control* child) {
  // Looked up before the removal, which deletes the child. With page 2 current, removing page 0
  // makes current_ 1, still the same page; removing page 2 itself shows page 1.
  int idx = GetItemIndex(child);
  bool ok = Container::Remove(child);
  if (ok && idx <= current_ && current_ > 0) --current_;
  Apply();
  return ok;
}

bool TabLayout::SelectItem(int index) {
  if (index < 0 || index >= GetCount()) return false;
  current_ = index;
  Apply();
  NeedUpdate();
  return true;
}

bool TabLayout::SelectItem(Control* child) { return SelectItem(GetItemIndex(child)); }

void TabLayout::Apply() {
  for (int i = 0; i < GetCount(); ++i) children_[i]->SetVisible(i == current_);
}

void TabLayout::SetPos(const QRect& rc) {
  Control::SetPos(rc);
  // selectedid is stored without a range check, so an index past the last page is brought back to
  // the first here.
  if (current_ >= GetCount()) current_ = 0;
  QRect in = rc.adjusted(Scale(inset_.left), Scale(inset_.top), -Scale(inset_.right), -Scale(inset_.bottom));
  for (int i = 0; i < GetCount(); ++i) {
    Control* c = children_[i].get();
    if (c->IsVisible() != (i == current_)) c->SetVisible(i == current_);
    if (i == current_) {
      Insets p = c->GetPadding();
      c->SetPos(in.adjusted(Scale(p.left), Scale(p.top), -Scale(p.right), -Scale(p.bottom)));
    }
  }
}

List::List() : VerticalLayout(L"ListUI") {}

void List::SetAttribute(const std::wstring& n, const std::wstring& v) {
  VerticalLayout::SetAttribute(n, v);
}

// Takes ownership and deletes the previous header. The header is kept apart from children_, so it
// is not counted as a row and does not scroll.
void List::SetHeader(Container* header) {
  header_.reset(header);
  if (header && GetWindow()) header->AttachTo(GetWindow(), this, widget());
}

void List::AttachTo(SkinWindow* window, Container* parent, QWidget* parentWidget) {
  Control::AttachTo(window, parent, parentWidget);
  if (!area_) {
    // Rows live in a widget of their own because Qt clips children to their parent; scrolled rows
    // then cannot paint over the header or the bar.
    area_ = new QWidget(widget());
    bar_ = new QScrollBar(Qt::Vertical, widget());
    bar_->hide();
    QObject::connect(bar_, &QScrollBar::valueChanged, bar_, [this](int v) {
      // SetPos sets the bar's value, which signals back here; the comparison ends that loop.
      if (v != scroll_) SetScrollPos(v);
    });
  }
  if (header_) header_->AttachTo(window, this, widget());
  for (auto& c : children_) c->AttachTo(window, this, area_);
}

void List::SetScrollPos(int y) {
  // Uses the heights from the last SetPos: content 500 in an area of 300 allows 0 to 200, so 250
  // becomes 200 and -20 becomes 0.
  int maxScroll = std::max(0, contentHeight_ - areaRect_.height());
  scroll_ = std::clamp(y, 0, maxScroll);
  SetPos(GetPos());
}

void List::OnWheel(int delta) { SetScrollPos(scroll_ - delta / 120 * Scale(30)); }

void List::SetPos(const QRect& rc) {
  Control::SetPos(rc);
  QRect in = rc.adjusted(Scale(inset_.left), Scale(inset_.top), -Scale(inset_.right), -Scale(inset_.bottom));
  if (header_ && header_->IsVisible()) {
    int h = header_->GetFixedHeight() > 0 ? Scale(header_->GetFixedHeight()) : Scale(30);
    header_->SetPos(QRect(in.left(), in.top(), in.width(), h));
    in.setTop(in.top() + h);
  }
  // The padding is added after the last row too: three rows of 30 with padding 2 count 96, so an
  // area of 95 already needs the bar. Rows without a fixed height get 30, since there is no
  // stretching in a list.
  contentHeight_ = 0;
  for (auto& c : children_)
    if (c->IsVisible() && !c->IsFloat())
      contentHeight_ += (c->GetFixedHeight() > 0 ? Scale(c->GetFixedHeight()) : Scale(30)) +
                        Scale(childPadding_);
  bool needBar = contentHeight_ > in.height();
  int barW = needBar ? Scale(8) : 0;
  areaRect_ = QRect(in.left(), in.top(), std::max(0, in.width() - barW), std::max(0, in.height()));
  if (area_) area_->setGeometry(areaRect_.translated(-rc.topLeft()));
  if (bar_) {
    bar_->setVisible(needBar);
    if (needBar) {
      // QRect::right() is left + width - 1, hence the + 1 that sets the bar flush with the right
      // edge. Bar and area are children of the list's widget, so the list's window position is
      // subtracted.
      bar_->setGeometry(QRect(in.right() - barW + 1, in.top(), barW, in.height()).translated(-rc.topLeft()));
      // If the content has shrunk, setRange may lower the bar's value; the signal then runs
      // SetScrollPos and a nested SetPos, which updates scroll_ before setValue reads it.
      bar_->setRange(0, contentHeight_ - in.height());
      bar_->setPageStep(in.height());
      bar_->setValue(scroll_);
    }
  }
  if (!needBar) scroll_ = 0;
  // Rows are placed in window pixels, shifted up by the scroll offset: area top 100 and scroll 40
  // put the first row at 60, partly or wholly cut off by area_.
  int y = areaRect_.top() - scroll_;
  for (auto& c : children_) {
    if (!c->IsVisible() || c->IsFloat()) continue;
    int h = c->GetFixedHeight() > 0 ? Scale(c->GetFixedHeight()) : Scale(30);
    c->SetPos(QRect(areaRect_.left(), y, areaRect_.width(), h));
    y += h + Scale(childPadding_);
  }
}

}  // namespace kit
