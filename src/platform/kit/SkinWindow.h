#pragma once
// A skinned window: a kit::Window that owns a frameless top-level Qt widget hosting a control tree
// built from a layout of the skin archive. It plays the part of the platform's window-with-skin
// base: creation with styles, show/hide through SetWindowPos (WM_WINDOWPOSCHANGING lets a
// subclass refuse), a message filter for keys (WM_KEYDOWN / WM_SYSKEYDOWN with virtual-key codes),
// caption dragging by hit test, modal loops, notifications from controls by name.
//
// Default behaviours that subclasses switch off: Escape closes the window, Return clicks the
// focused button, Alt+F4 sends SC_CLOSE, SC_CLOSE closes, a double click on the caption toggles
// maximised state. GUI thread only.
#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <string>

#include "platform/kit/Controls.h"
#include "platform/kit/SkinArchive.h"
#include "platform/kit/VirtualKey.h"
#include "platform/kit/Window.h"

class QXmlStreamAttributes;

namespace kit {

// Window styles (the values the program's creation calls use).
enum : std::uint32_t {
  WS_POPUP = 0x80000000u,
  WS_CHILD = 0x40000000u,
  WS_VISIBLE = 0x10000000u,
  WS_CLIPSIBLINGS = 0x04000000u,
  WS_CLIPCHILDREN = 0x02000000u,
  WS_CAPTION = 0x00C00000u,
  WS_BORDER = 0x00800000u,
  WS_THICKFRAME = 0x00040000u,
  WS_EX_TOPMOST = 0x00000008u,
  WS_EX_TOOLWINDOW = 0x00000080u,
  WS_EX_APPWINDOW = 0x00040000u,
};
// SetWindowPos flags and special z-order handles.
enum : unsigned {
  SWP_NOSIZE = 0x0001,
  SWP_NOMOVE = 0x0002,
  SWP_NOZORDER = 0x0004,
  SWP_NOACTIVATE = 0x0010,
  SWP_FRAMECHANGED = 0x0020,
  SWP_SHOWWINDOW = 0x0040,
  SWP_HIDEWINDOW = 0x0080,
};
enum class ZOrder { None, Top, Bottom, TopMost, NoTopMost };
// Hit-test answers.
enum : int {
  HTCLIENT = 1,
  HTCAPTION = 2,
  HTLEFT = 10,
  HTRIGHT = 11,
  HTTOP = 12,
  HTTOPLEFT = 13,
  HTTOPRIGHT = 14,
  HTBOTTOM = 15,
  HTBOTTOMLEFT = 16,
  HTBOTTOMRIGHT = 17,
};

// Payload of WM_WINDOWPOSCHANGING (sent): a handler may change flags (e.g. clear SWP_HIDEWINDOW).
struct WindowPos {
  ZOrder insertAfter = ZOrder::None;
  int x = 0, y = 0, cx = 0, cy = 0;
  unsigned flags = 0;
};
// Payload of WM_DPICHANGED: wParam = new DPI, the suggested rectangle.
struct DpiChange {
  QRect suggested;
};

// A notification from a control.
struct NotifyMsg {
  std::string type;  // "windowinit", "click", "selectchanged", "textchanged", "return", ...
  Control* sender = nullptr;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

// The screen DPI of the primary monitor (96 when unknown).
int GetMainMonitorDPI();
// Size of the primary screen in pixels (1920×1080 when no screen is known).
QRect PrimaryScreenRect();

class SkinHostWidget;
// SkinWindow::RemakeNativeWindow for the skinned window whose widget this is; false for any other.
bool RemakeNativeWindowOf(QWidget* widget);

class SkinWindow : public Window {
 public:
  SkinWindow();
  ~SkinWindow() override;

  // Creates the window (handle, widget), calls OnCreate and returns the handle (0 on failure).
  // parent: owner (top-level) or parent (WS_CHILD). rc empty: the layout's size.
  Handle CreateSkinWindow(Handle parent, const std::wstring& title, std::uint32_t style, std::uint32_t exStyle,
                          QRect rc = QRect());

  virtual std::wstring GetWindowClassName() const { return L"SkinWindow"; }
  virtual std::wstring GetSkinFile() const { return std::wstring(); }
  // Non-empty: the skin file names a numbered layout of that type (not used by the skin here).
  virtual std::wstring GetSkinType() const { return std::wstring(); }

  // Showing, hiding, placing. Hiding always goes through WM_WINDOWPOSCHANGING.
  void ShowWindow(bool show = true, bool activate = true);
  bool SetWindowPos(ZOrder insertAfter, int x, int y, int cx, int cy, unsigned flags);
  void CenterWindow();
  void ResizeClient(int cx, int cy);
  void SetTopMost(bool on);
  bool IsTopMost() const { return topMost_; }
  bool IsVisible() const;
  bool IsZoomed() const;
  // Whether the window system shows the window now: false for a top-level window that a window
  // manager iconified or that another client unmapped, though the widget still counts as shown.
  bool IsExposed() const;
  // Brings such a window back, not minimised: by asking for its activation (an iconified window
  // keeps its states), or with newMap by mapping it anew (a window another client unmapped).
  void Remap(bool newMap);
  // A top-level window whose native window another client destroyed gets a new one, shown where
  // the old one was with the same states (its widgets, pages and children are kept; the window
  // system id changes, QEvent::WinIdChange). Surface children go into the new window. False for a
  // child window.
  bool RemakeNativeWindow();
  QRect GetWindowRect() const;  // screen coordinates
  // Where the window system last said a shown top-level window is (or was last asked to be): the
  // widget's own geometry can keep a request the window manager answered otherwise.
  QRect GetPlacedRect() const;
  QRect GetClientRect() const;  // 0,0,width,height
  std::wstring GetTitle() const { return title_; }
  std::uint32_t GetStyle() const { return style_; }
  void SetStyle(std::uint32_t style) { style_ = style; }
  std::uint32_t GetExStyle() const { return exStyle_; }
  Handle GetParentHandle() const { return parent_; }
  Handle Owner() const override { return parent_; }

  // Turns a top-level window into a child window of parent's widget (style WS_CHILD), keeping
  // its size; false when parent has no widget.
  bool MakeChildOf(Handle parent);
  // The same with a surface of its own: a native window inside the parent's native window (what a
  // child window is on the desktop), not a widget painted into the parent's picture. A window
  // whose picture changes often needs it over a parent that is composed through OpenGL (the web
  // view's window): every repaint of a child widget there composes the whole parent again, which
  // costs a core's worth of software rendering at a few pictures a second.
  bool MakeSurfaceChildOf(Handle parent);

  // Shows the window and runs a modal loop until it closes; returns the close code.
  int ShowModal();
  // Posts WM_CLOSE with the code (the modal loop, if any, returns it).
  void Close(int code = IDOK);

  // Controls.
  Control* GetRoot() const { return root_.get(); }
  Control* FindControl(const std::wstring& name) const;
  template <typename T>
  T* Find(const std::wstring& name) const {
    return dynamic_cast<T*>(FindControl(name));
  }
  // The deepest visible control at a client point (null: none).
  Control* FindControlAt(QPoint clientPoint) const;
  Control* GetFocus() const;

  // Skin: the archive (default: SkinArchive::Default()), building layouts, attaching one.
  void SetArchive(std::shared_ptr<SkinArchive> archive) { archive_ = std::move(archive); }
  const std::shared_ptr<SkinArchive>& GetArchive() const { return archive_; }
  // Builds a layout of the archive into a control tree that is not yet attached; null and an
  // error text on failure. Window attributes of the file are applied when applyWindow is true.
  Control* BuildLayout(const std::wstring& file, std::wstring* error, bool applyWindow = false);
  void AttachLayout(Control* root);
  // Window attributes of the layout (96-DPI units).
  QSize GetInitSize() const { return initSize_; }
  QSize GetMinSize() const { return minSize_; }
  Insets GetCaption() const { return caption_; }
  Insets GetSizeBox() const { return sizeBox_; }

  // DPI of this window: layout lengths are scaled by dpi/96.
  int GetDPI() const { return dpi_; }
  void SetDPI(int dpi);
  int Scale(int v) const { return v * dpi_ / 96; }
  QFont DefaultFont() const { return font_; }

  // Notifications: delivered at once to Notify (async: posted, dropped if the window dies).
  void SendNotify(Control* sender, const std::string& type, std::uintptr_t wParam = 0, std::intptr_t lParam = 0,
                  bool async = false);
  // Relays out the control tree (queued; Relayout() does it now).
  void NeedUpdate();
  void Relayout();

  std::intptr_t HandleMessage(Message& msg) override;

 protected:
  // Called by CreateSkinWindow with the window created but hidden. Default: OnCreateDefault().
  virtual void OnCreate();
  // The usual skin load: archive, layout GetSkinFile(), attach, InitWindow. False when the
  // archive is missing (window stays blank) or the layout fails (error set).
  bool LoadSkin(std::wstring* error);
  virtual void InitWindow() {}
  virtual void Notify(NotifyMsg& msg);
  virtual void OnClick(NotifyMsg& /*msg*/) {}
  // Custom control classes: the layout builder asks here for every element name the kit does not
  // know (<QRCode .../> asks for L"QRCode"); return a new control (the tree takes ownership) or
  // null (the layout then fails with "unknown control"). The builder applies the element's
  // attributes through the control's SetAttribute and adds its children when it is a Container.
  // Controls made at run time go in with Container::Add instead.
  virtual Control* CreateControl(const std::wstring& /*className*/) { return nullptr; }
  // Pre-filter for WM_KEYDOWN / WM_SYSKEYDOWN (wParam = virtual key). Set handled to swallow.
  virtual std::intptr_t MessageHandler(Message& /*msg*/, bool& /*handled*/) { return 0; }
  virtual int OnNcHitTest(QPoint clientPoint);
  // Messages the kit's own cases leave over (WM_TIMER, WM_USER+n, ...). Set handled when used.
  virtual std::intptr_t HandleCustomMessage(Message& /*msg*/, bool& /*handled*/) { return 0; }
  void OnFinalMessage(Handle /*handle*/) override {}
  void SetCaptionInsets(Insets caption) { caption_ = caption; }

 private:
  // Kit internals: the host widget's events, the layout builder's hooks, option groups.
  friend class SkinHostWidget;
  friend class LayoutBuilder;
  friend class Option;
  void OnHostMousePress(QPoint clientPoint, bool left);
  void OnHostMouseMove(QPoint globalPoint);
  void OnHostMouseRelease();
  void OnHostDoubleClick(QPoint clientPoint);
  void OnHostResized();
  void OnHostCloseRequested();
  void OnHostWidgetDestroyed();
  // A key press from anywhere in the window: true when it must not reach the widget.
  bool OnKeyEvent(unsigned message, unsigned vk);
  void ApplyWindowAttributes(const QXmlStreamAttributes& attrs);
  void SelectOptionInGroup(Option* selected);

  void ApplyWindowPos(const WindowPos& pos);
  void ApplyInitSize();
  std::shared_ptr<SkinArchive> archive_;
  std::unique_ptr<Control> root_;
  SkinHostWidget* host_ = nullptr;
  Handle parent_ = 0;
  std::wstring title_;
  std::uint32_t style_ = 0;
  std::uint32_t exStyle_ = 0;
  bool topMost_ = false;
  bool surfaceChild_ = false;  // MakeSurfaceChildOf: a top-level widget inside the parent's window
  // A window of the window manager's (not a child of any kind).
  bool IsTopLevel() const;
  bool zoomed_ = false;
  QRect restoreRect_;
  QSize initSize_;
  QSize minSize_;
  Insets caption_;
  Insets sizeBox_;
  int dpi_ = 96;
  QFont font_;
  int fontSize_ = 14;
  bool layoutQueued_ = false;
  bool initSent_ = false;
  bool dragging_ = false;
  QPoint dragOffset_;
  int modalCode_ = 0;
};

}  // namespace kit
