#pragma once
// The controls of a skinned window. A layout (skin/README.md) builds a tree of these; windows find
// them by name and drive them through this API only (text, visibility, enabled state, pictures,
// tags). Each control is drawn by the kit into a Qt widget of its own, which the window code never
// touches. GUI thread only.
//
// Sizes and positions given to setters are in 96-DPI units and scaled by the window's DPI; sizes
// read back (GetPos, GetWidth) are in pixels. A fixed width or height of 0 means "stretch".
//
// Custom controls: derive from Control (or a subclass), override Paint (and SetAttribute for the
// layout's own attributes, WantsMouse/OnMouse* for input). A window builds them for a class name of
// its layouts in SkinWindow::CreateControl, or creates them at run time and adds them to a
// Container; the control then paints into a widget of its own that covers GetPos().
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <string>

#include "platform/kit/ControlWidget.h"
#include "platform/kit/LayoutValues.h"

class QPainter;

namespace kit {

class Container;
class SkinWindow;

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
  int GetBorderSize() const { return borderSize_; }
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

}  // namespace kit
