/*
 * Implements what controls share: stored state, size and colour setters, attribute parsing and
 * painting. A control works before it has a widget or window; setters fill fields, and AttachTo
 * later creates the widget and pushes that state into it. Changes of geometry go to the window
 * through NeedUpdate, while changes of look just repaint the widget. SetPos receives window pixels
 * and converts them for the parent's widget, whereas painting starts at 0,0 of the control's own
 * widget. Hover events set hot_ and leave as notifications to the window.
 */
#include "platform/kit/Control.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <algorithm>
#include <optional>

#include "platform/kit/Container.h"
#include "platform/kit/SkinArchive.h"
#include "platform/kit/SkinWindow.h"

namespace kit {

Control::Control(std::wstring className) : class_(std::move(className)) {}

// Detach comes first because deleting the widget can still deliver events, and they must not reach
// a control that is half destroyed. widget_ is a QPointer, so it is already null when a parent
// widget has deleted this one, and nothing is deleted twice.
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
  // Qt hides a widget when setParent moves it, so visibility has to be restored after the
  // reparenting above. The same lines bring a new widget up to date with what was set before it
  // existed.
  widget_->setVisible(visible_);
  widget_->setEnabled(enabled_);
  if (hand_) widget_->setCursor(Qt::PointingHandCursor);
  ApplyToolTip();
  // A null rectangle means no layout pass has placed the control yet. Otherwise the position is
  // applied again, because the new parent may have another origin.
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

// Reads the stored flags up the parent chain and not Qt's own visibility, so the answer does not
// depend on whether the window is on screen.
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
bool Control::HasHandCursor() const { return hand_ && widget_ && widget_->cursor().shape() == Qt::PointingHandCursor; }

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
  floatPos_ = pos;
  if (fixedW_ == 0) fixedW_ = pos.width();
  if (fixedH_ == 0) fixedH_ = pos.height();
  fixedW_ = pos.width();
  fixedH_ = pos.height();
  NeedUpdate();
}

Control* Control::FindControl(const std::wstring& name) { return (!name.empty() && name_ == name) ? this : nullptr; }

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

// Keeps rc even without a widget, so AttachTo can apply it later. Example: rc at (110,60) under a
// parent whose child origin is (100,50) puts the widget at (10,10) inside its parent widget.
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

void Control::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"name") name_ = v;
  else if (n == L"text") text_ = v;
  else if (n == L"tooltip") tooltip_ = v;
  else if (n == L"visible") visible_ = ParseBool(v);
  else if (n == L"enabled") enabled_ = ParseBool(v);
  else if (n == L"width") fixedW_ = ParseInt(v);
  else if (n == L"height") fixedH_ = ParseInt(v);
  else if (n == L"minwidth") minW_ = ParseInt(v);
  else if (n == L"maxwidth") maxW_ = ParseInt(v);
  else if (n == L"minheight") minH_ = ParseInt(v);
  else if (n == L"maxheight") maxH_ = ParseInt(v);
  else if (n == L"padding") padding_ = ParseInsets(v);
  else if (n == L"textpadding") textPadding_ = ParseInsets(v);
  else if (n == L"float") float_ = ParseBool(v);
  else if (n == L"pos") {
    Insets p = ParseInsets(v);
    // The two-point QRect constructor takes an inclusive bottom-right corner, hence the - 1. For
    // pos='10,20,110,50' the corners are (10,20) and (109,49), which gives 100 by 30, the same as
    // the fixed size below.
    floatPos_ = QRect(QPoint(p.left, p.top), QPoint(p.right - 1, p.bottom - 1));
    fixedW_ = p.right - p.left;
    fixedH_ = p.bottom - p.top;
  } else if (n == L"bkcolor") bkColor_ = ParseColor(v);
  else if (n == L"bkimage") bkImage_ = v;
  else if (n == L"textcolor") textColor_ = ParseColor(v);
  else if (n == L"disabledtextcolor") disabledTextColor_ = ParseColor(v);
  else if (n == L"bordercolor") borderColor_ = ParseColor(v);
  else if (n == L"bordersize") borderSize_ = ParseInt(v);
  else if (n == L"borderround") borderRound_ = ParseInt(v);
  else if (n == L"fontsize") fontSize_ = ParseInt(v);
  else if (n == L"bold") bold_ = ParseBool(v);
  else if (n == L"align") {
    std::wstring a = ToLower(v);
    alignH_ = a.find(L"center") != std::wstring::npos ? 1 : a.find(L"right") != std::wstring::npos ? 2 : 0;
    if (a.find(L"top") != std::wstring::npos) vcenter_ = false;
  } else if (n == L"wordwrap" || n == L"multiline") wrap_ = ParseBool(v);
  else if (n == L"showhtml") html_ = ParseBool(v);
  else if (n == L"endellipsis") endEllipsis_ = ParseBool(v);
  else if (n == L"cursor") hand_ = ToLower(v) == L"hand";
  else if (n == L"tag") tag_ = static_cast<std::uintptr_t>(ParseInt(v));
  else if (n == L"userdata") userData_ = v;
}

namespace {

// A picture attribute: a plain name (the picture fills the control), or the form
// "file='name' dest='l,t,r,b'" (the picture in that part of the control, 96-DPI units).
std::wstring PictureFile(const std::wstring& spec, Insets* dest, bool* hasDest) {
  *hasDest = false;
  // Returns the text between key=' and the next quote, or nullopt when the key or its closing
  // quote is missing. In file='a.png' the key is found at 0, begin is 0 + 4 + 2 = 6, end is 11,
  // and the result is a.png.
  auto quoted = [&spec](const std::wstring& key) -> std::optional<std::wstring> {
    size_t at = spec.find(key + L"='");
    if (at == std::wstring::npos) return std::nullopt;
    size_t begin = at + key.size() + 2, end = spec.find(L'\'', begin);
    if (end == std::wstring::npos) return std::nullopt;
    return spec.substr(begin, end - begin);
  };
  std::optional<std::wstring> file = quoted(L"file");
  // Without a file entry the whole string is the picture name, and a dest in it is not looked at.
  if (!file) return spec;
  if (std::optional<std::wstring> d = quoted(L"dest")) {
    *dest = ParseInsets(*d);
    *hasDest = true;
  }
  return *file;
}

}  // namespace

// Layers go down in a fixed order: colour, picture, border. A colour that is invalid or fully
// transparent is skipped, so a caller can pass QColor() to draw a picture over what is already
// there. Without a window there is no archive to load from and the picture is left out.
void Control::PaintBackground(QPainter& p, const QRect& rc, QColor bk, const std::wstring& image) {
  int round = Scale(borderRound_);
  QPainterPath path;
  // The half-pixel inset puts the outline on pixel centres, so a one-pixel border covers one row
  // of pixels and is not blurred over two by antialiasing.
  path.addRoundedRect(QRectF(rc).adjusted(0.5, 0.5, -0.5, -0.5), round, round);
  if (bk.isValid() && bk.alpha() > 0) p.fillPath(path, bk);
  if (!image.empty() && window_) {
    Insets dest;
    bool hasDest = false;
    const std::wstring file = PictureFile(image, &dest, &hasDest);
    const QRect target = hasDest ? QRect(QPoint(rc.left() + Scale(dest.left), rc.top() + Scale(dest.top)),
                                         QPoint(rc.left() + Scale(dest.right) - 1, rc.top() + Scale(dest.bottom) - 1))
                                 : rc;
    QPixmap pm = LoadSkinPicture(window_->GetArchive().get(), file, target.size());
    if (!pm.isNull()) {
      if (round > 0) {
        p.save();
        p.setClipPath(path);
        p.drawPixmap(target, pm);
        p.restore();
      } else {
        p.drawPixmap(target, pm);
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
    // The three-argument arg() fills the placeholders in one pass, so a %1 inside the control's
    // own text stays as it is. Chained arg() calls would replace it.
    doc.setHtml(QString("<div align=\"%1\" style=\"color:%2\">%3</div>").arg(align, color.name(), MarkupToHtml(text)));
    qreal h = doc.size().height();
    qreal y = vcenter_ ? rc.top() + (rc.height() - h) / 2 : rc.top();
    p.save();
    p.translate(rc.left(), y);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, color);
    doc.documentLayout()->draw(&p, ctx);
    p.restore();
    return;
  }
  int flags = (alignH_ == 1   ? Qt::AlignHCenter
               : alignH_ == 2 ? Qt::AlignRight
                              : Qt::AlignLeft) |
              (vcenter_ ? Qt::AlignVCenter : Qt::AlignTop);
  QString s = QString::fromStdWString(text);
  // Wrapping wins over the ellipsis: a wrapped text is not shortened. elidedText has to measure
  // with the same font and width that drawText uses.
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

}  // namespace kit
