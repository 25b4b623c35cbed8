#pragma once
// The controls of a skinned window. A layout (skin/README.md) builds a tree of these; windows find
// them by name and drive them through this API only (text, visibility, enabled state, pictures,
// tags). Each control is drawn by the kit into a Qt widget of its own, which the window code never
// touches. GUI thread only.
//
// Sizes and positions given to setters are in 96-DPI units and scaled by the window's DPI; sizes
// read back (GetPos, GetWidth) are in pixels. A fixed width or height of 0 means "stretch".
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QTextEdit;
class QPainter;
class QScrollBar;

namespace kit {

class SkinWindow;
class Container;
class Control;

struct Insets {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The widget a control paints into (kit-internal; exposed for host controls and tests).
class ControlWidget : public QWidget {
 public:
  ControlWidget(Control* owner, QWidget* parent);
  Control* control() const { return owner_; }
  void Detach() { owner_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void wheelEvent(QWheelEvent*) override;

 private:
  Control* owner_;
};

class Control {
 public:
  explicit Control(std::wstring className = L"ControlUI");
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // "LabelUI", "ButtonUI", "OptionUI", "EditUI", "RichEditUI", "ProgressUI", "ListUI",
  // "ListContainerElementUI", "VerticalLayoutUI", "HorizontalLayoutUI", "TabLayoutUI", "TextUI",
  // "HostUI", "ControlUI", or a custom control's own class.
  const std::wstring& GetClass() const { return class_; }
  const std::wstring& GetName() const { return name_; }
  void SetName(const std::wstring& name) { name_ = name; }

  virtual std::wstring GetText() const { return text_; }
  virtual void SetText(const std::wstring& text);
  std::wstring GetToolTip() const { return tooltip_; }
  void SetToolTip(const std::wstring& tip);

  bool IsVisible() const { return visible_; }
  // This control and every parent visible.
  bool IsVisibleInTree() const;
  virtual void SetVisible(bool visible);
  bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);

  std::uintptr_t GetTag() const { return tag_; }
  void SetTag(std::uintptr_t tag) { tag_ = tag; }
  const std::wstring& GetUserData() const { return userData_; }
  void SetUserData(const std::wstring& data) { userData_ = data; }

  // Picture name in the skin archive, or an absolute path of a file on disk. Empty removes it.
  const std::wstring& GetBkImage() const { return bkImage_; }
  void SetBkImage(const std::wstring& image);
  void SetBkColor(QColor color);
  void SetTextColor(QColor color);
  void SetBorder(QColor color, int size, int round = 0);
  void SetFontSize(int px, bool bold = false);
  void SetHandCursor(bool hand);
  bool HasHandCursor() const;

  void SetFixedWidth(int w);
  void SetFixedHeight(int h);
  int GetFixedWidth() const { return fixedW_; }
  int GetFixedHeight() const { return fixedH_; }
  void SetMinMax(int minW, int maxW, int minH, int maxH);
  void SetPadding(Insets p);
  Insets GetPadding() const { return padding_; }
  // Floating controls ignore the parent's flow and sit at pos (relative to the parent).
  void SetFloat(bool on);
  bool IsFloat() const { return float_; }
  void SetFloatPos(const QRect& pos);

  // Pixels, relative to the window's client area.
  QRect GetPos() const { return pos_; }
  int GetWidth() const { return pos_.width(); }
  int GetHeight() const { return pos_.height(); }

  Container* GetParent() const { return parent_; }
  SkinWindow* GetWindow() const { return window_; }
  // Self or the first descendant with that name; null when none.
  virtual Control* FindControl(const std::wstring& name);

  void SetFocus();
  bool IsFocused() const;
  // Relays out the window and repaints.
  void NeedUpdate();
  void Invalidate();

  // Layout attributes (skin/README.md). Unknown attributes are ignored.
  virtual void SetAttribute(const std::wstring& name, const std::wstring& value);

  // Kit internals and extension points for custom controls.
  virtual void SetPos(const QRect& rc);
  virtual QSize EstimateSize(QSize available) const;
  virtual void Paint(QPainter& p);
  virtual void OnMousePress(QPoint) {}
  virtual void OnMouseRelease(QPoint) {}
  virtual void OnMouseEnter();
  virtual void OnMouseLeave();
  virtual void OnWheel(int) {}
  virtual void OnAttached() {}
  // Whether mouse presses stop here (buttons) or go on to the window (caption dragging).
  virtual bool WantsMouse() const { return false; }
  virtual void AttachTo(SkinWindow* window, Container* parent, QWidget* parentWidget);
  ControlWidget* widget() const { return widget_.data(); }
  int Scale(int v) const;
  QFont Font() const;

 protected:
  void PaintBackground(QPainter& p, const QRect& rc, QColor bk, const std::wstring& image);
  void PaintText(QPainter& p, const QRect& rc, const std::wstring& text, QColor color);
  void Notify(const char* type, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  QColor textColor_{0xFF333333u};
  QColor disabledTextColor_{0xFFAAAAAAu};
  QColor bkColor_;
  Insets textPadding_;
  bool hot_ = false;
  bool pressed_ = false;

 private:
  friend class ControlWidget;
  void ApplyToolTip();
  std::wstring class_;
  std::wstring name_;
  std::wstring text_;
  std::wstring tooltip_;
  std::wstring userData_;
  std::wstring bkImage_;
  std::uintptr_t tag_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  bool hand_ = false;
  QColor borderColor_;
  int borderSize_ = 0;
  int borderRound_ = 0;
  int fontSize_ = 0;  // 0: window default
  bool bold_ = false;
  int alignH_ = 0;  // 0 left, 1 centre, 2 right
  bool vcenter_ = true;
  bool wrap_ = false;
  bool html_ = false;
  bool endEllipsis_ = false;
  int fixedW_ = 0, fixedH_ = 0;
  int minW_ = 0, maxW_ = 99999, minH_ = 0, maxH_ = 99999;
  Insets padding_;
  bool float_ = false;
  QRect floatPos_;
  QRect pos_;
  Container* parent_ = nullptr;
  SkinWindow* window_ = nullptr;
  QPointer<ControlWidget> widget_;
  friend class Container;
  friend class VerticalLayout;
  friend class HorizontalLayout;
  friend class TabLayout;
  friend class List;
};

// Label / Text: static text; "showhtml" turns on the layouts' markup ("<c #0080FF>x</c>", <b>, <i>,
// <u>, <n> for a new line; "{y n}" spacing marks are dropped).
class Label : public Control {
 public:
  explicit Label(std::wstring cls = L"LabelUI") : Control(std::move(cls)) {}
};

class Button : public Control {
 public:
  explicit Button(std::wstring cls = L"ButtonUI");
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void Paint(QPainter& p) override;
  void OnMousePress(QPoint) override;
  void OnMouseRelease(QPoint) override;
  // As if the user clicked it (no-op when disabled or hidden). Returns whether it acted.
  virtual bool Activate();
  bool WantsMouse() const override { return true; }

 protected:
  QColor hotBk_, pushedBk_, disabledBk_, hotText_;
  std::wstring normalImage_, hotImage_, pushedImage_, disabledImage_;
};

// Option: a button with a selected state; options of one group are exclusive in their window.
class Option : public Button {
 public:
  Option() : Button(L"OptionUI") {}
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void Paint(QPainter& p) override;
  bool Activate() override;
  bool IsSelected() const { return selected_; }
  // Sends "selectchanged" when the state changes (and notify is true).
  void Selected(bool selected, bool notify = true);
  const std::wstring& GetGroup() const { return group_; }
  void SetGroup(const std::wstring& group) { group_ = group; }

 private:
  bool selected_ = false;
  std::wstring group_;
  QColor selectedBk_, selectedText_;
  std::wstring selectedImage_;
};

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
  bool wantTab_ = false;
  bool wantReturn_ = false;
};

class Progress : public Control {
 public:
  Progress() : Control(L"ProgressUI") {}
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void Paint(QPainter& p) override;
  void SetRange(int min, int max);
  void SetValue(int v);
  int GetValue() const { return value_; }
  int GetMinValue() const { return min_; }
  int GetMaxValue() const { return max_; }

 private:
  int min_ = 0, max_ = 100, value_ = 0;
  QColor fore_{0xFF2F80EDu};
};

// Plays a numbered picture sequence ("frames" printf pattern, "count", "interval" ms) in a loop
// while it is visible; "autoplay" (default true) starts it when attached.
class Animation : public Control {
 public:
  Animation() : Control(L"AnimationUI") {}
  ~Animation() override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void Paint(QPainter& p) override;
  void OnAttached() override;
  void Play();
  void Stop();
  bool IsPlaying() const;
  int GetFrame() const { return frame_; }

 private:
  std::wstring pattern_;
  int count_ = 1;
  int interval_ = 100;
  bool autoplay_ = true;
  int frame_ = 0;
  class QTimer* timer_ = nullptr;
};

// A plain rectangle for content the kit does not draw (a browser view, a camera picture). Put
// foreign widgets into hostWidget(); GetPos() is its rectangle in the window.
class Host : public Control {
 public:
  Host() : Control(L"HostUI") {}
  QWidget* hostWidget() const { return widget(); }
};

class Container : public Control {
 public:
  explicit Container(std::wstring cls) : Control(std::move(cls)) {}
  ~Container() override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  Control* FindControl(const std::wstring& name) override;
  void AttachTo(SkinWindow* window, Container* parent, QWidget* parentWidget) override;

  // Takes ownership. Added after the last child (Add) or at index (AddAt).
  virtual bool Add(Control* child);
  virtual bool AddAt(Control* child, int index);
  // Deletes the child.
  virtual bool Remove(Control* child);
  virtual void RemoveAll();
  int GetCount() const { return static_cast<int>(children_.size()); }
  Control* GetItemAt(int index) const;
  int GetItemIndex(Control* child) const;
  void SetInset(Insets inset) { inset_ = inset; NeedUpdate(); }
  void SetChildPadding(int p) { childPadding_ = p; NeedUpdate(); }
  // Where children go (lists put rows into an inner area) and that widget's origin in the window.
  virtual QWidget* ChildParentWidget() const { return widget(); }
  virtual QPoint ChildOrigin() const { return GetPos().topLeft(); }
  // The origin for one child (a list's header sits outside the row area).
  virtual QPoint ChildOriginFor(const Control* child) const { return ChildOrigin(); }

 protected:
  void LayoutFloats(const QRect& rc);
  // The box layout of the vertical (horizontal == false) and horizontal layouts.
  void LayoutBox(const QRect& rc, bool horizontal);
  std::vector<std::unique_ptr<Control>> children_;
  Insets inset_;
  int childPadding_ = 0;
};

class VerticalLayout : public Container {
 public:
  explicit VerticalLayout(std::wstring cls = L"VerticalLayoutUI") : Container(std::move(cls)) {}
  void SetPos(const QRect& rc) override;
  QSize EstimateSize(QSize available) const override;
};

class HorizontalLayout : public Container {
 public:
  explicit HorizontalLayout(std::wstring cls = L"HorizontalLayoutUI") : Container(std::move(cls)) {}
  void SetPos(const QRect& rc) override;
  QSize EstimateSize(QSize available) const override;
};

// Shows one child at a time.
class TabLayout : public Container {
 public:
  TabLayout() : Container(L"TabLayoutUI") {}
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetPos(const QRect& rc) override;
  bool Add(Control* child) override;
  bool Remove(Control* child) override;
  bool SelectItem(int index);
  bool SelectItem(Control* child);
  int GetCurSel() const { return current_; }

 private:
  void Apply();
  int current_ = 0;
};

// A list row built from an item layout; a horizontal layout that lists recognise as a row.
class ListContainerElement : public HorizontalLayout {
 public:
  ListContainerElement() : HorizontalLayout(L"ListContainerElementUI") {}
};

// A vertical, scrolling list of rows, with an optional header row ("ListHeader" in the layout).
class List : public VerticalLayout {
 public:
  List();
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetPos(const QRect& rc) override;
  void OnWheel(int delta) override;
  void AttachTo(SkinWindow* window, Container* parent, QWidget* parentWidget) override;
  QWidget* ChildParentWidget() const override { return area_; }
  QPoint ChildOrigin() const override { return areaRect_.topLeft(); }
  QPoint ChildOriginFor(const Control* child) const override {
    return child == header_.get() ? GetPos().topLeft() : ChildOrigin();
  }
  // The header, if the layout has one (not counted in GetCount).
  Container* GetHeader() const { return header_.get(); }
  void SetHeader(Container* header);
  void SetScrollPos(int y);
  int GetScrollPos() const { return scroll_; }

 private:
  std::unique_ptr<Container> header_;
  QWidget* area_ = nullptr;
  QScrollBar* bar_ = nullptr;
  int scroll_ = 0;
  int contentHeight_ = 0;
  QRect areaRect_;
};

// Colour from "#AARRGGBB" / "#RRGGBB" / "0xAARRGGBB"; invalid colour for anything else.
QColor ParseColor(const std::wstring& text);
// "l,t,r,b" (missing values 0).
Insets ParseInsets(const std::wstring& text);
// The layouts' markup as Qt rich text.
QString MarkupToHtml(const std::wstring& text);

}  // namespace kit
