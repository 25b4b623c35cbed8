#include "platform/kit/SkinWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QXmlStreamReader>
#include <algorithm>

#include "platform/kit/LayoutBuilder.h"
#include "platform/kit/SkinHostWidget.h"

namespace kit {
namespace {

// Kit-private messages (outside the program's WM_USER ranges).
enum : unsigned { kMsgWindowInit = 0x7F01, kMsgAsyncNotify = 0x7F02 };

// Raising a top-level window is a platform call the offscreen platform (tests) lacks.
void Raise(QWidget* w) {
  if (!w->isWindow() || QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
}

bool IsTrue(const QString& v) { return v == "true" || v == "1"; }

QSize ParseSize(const QString& v) {
  QStringList p = v.split(',');
  if (p.size() < 2) return QSize();
  return QSize(p[0].trimmed().toInt(), p[1].trimmed().toInt());
}

}  // namespace

int GetMainMonitorDPI() {
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return 96;
  int dpi = qRound(s->logicalDotsPerInch());
  return dpi > 0 ? dpi : 96;
}

QRect PrimaryScreenRect() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect(0, 0, 1920, 1080);
}

// ---------------------------------------------------------------- SkinWindow

SkinWindow::SkinWindow() {
  font_ = QFont(QStringLiteral("Noto Sans CJK SC"));
  font_.setPixelSize(14);
  font_.setStyleHint(QFont::SansSerif);
}

SkinWindow::~SkinWindow() {
  Destroy();
  root_.reset();
  if (host_) {
    host_->DetachOwner();
    delete host_;
    host_ = nullptr;
  }
}

Handle SkinWindow::CreateSkinWindow(Handle parent, const std::wstring& title, std::uint32_t style,
                                    std::uint32_t exStyle, QRect rc) {
  if (IsAlive()) return handle();
  SkinHostWidget::InstallKeyFilter();
  Handle h = Window::Create();
  parent_ = parent;
  title_ = title;
  style_ = style;
  exStyle_ = exStyle;
  Window* pw = FromHandle(parent);
  QWidget* parentWidget = pw ? pw->widget() : nullptr;
  bool child = (style & WS_CHILD) && parentWidget;
  host_ = new SkinHostWidget(this, child ? parentWidget : nullptr);
  if (!child) {
    Qt::WindowFlags f = Qt::Window | Qt::FramelessWindowHint;
    if (exStyle & WS_EX_TOOLWINDOW) f |= Qt::Tool;
    // A window owned by a shown window stays over it (the face window over the full-screen exam
    // window). On X11 that is WM_TRANSIENT_FOR, which Qt sets for dialog-like types only; a plain
    // window sinks under an owner the window manager keeps above.
    else if (parentWidget && parentWidget->window()->isVisible()) f |= Qt::Dialog;
    if (exStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
    host_->setWindowFlags(f);
    topMost_ = exStyle & WS_EX_TOPMOST;
  }
  host_->setWindowTitle(QString::fromStdWString(title));
  host_->setObjectName(QString::fromStdWString(GetWindowClassName()));
  SetWidget(host_);
  if (!archive_) archive_ = SkinArchive::Default();
  OnCreate();
  if (!IsWindow(h)) return 0;
  // The native window after the skin: a translucent layout must be known when it is made (its
  // visual has an alpha channel only then).
  if (!child && parentWidget && host_->isWindow()) {
    host_->winId();
    if (host_->windowHandle() && parentWidget->window()->windowHandle())
      host_->windowHandle()->setTransientParent(parentWidget->window()->windowHandle());
  }
  if (!rc.isEmpty()) host_->setGeometry(rc);
  if (style & WS_VISIBLE) ShowWindow(true);
  return h;
}

void SkinWindow::OnCreate() {
  std::wstring error;
  LoadSkin(&error);
}

bool SkinWindow::LoadSkin(std::wstring* error) {
  if (!archive_) {
    if (error) *error = L"skin archive missing";
    return false;
  }
  std::wstring err;
  Control* root = BuildLayout(GetSkinFile(), &err, true);
  if (!root) {
    if (error) *error = err;
    return false;
  }
  AttachLayout(root);
  InitWindow();
  return true;
}

Control* SkinWindow::BuildLayout(const std::wstring& file, std::wstring* error, bool applyWindow) {
  if (!archive_) archive_ = SkinArchive::Default();
  return LayoutBuilder(this, archive_.get(), applyWindow).Build(file, error);
}

void SkinWindow::ApplyWindowAttributes(const QXmlStreamAttributes& attrs) {
  for (const auto& a : attrs) {
    QString n = a.name().toString(), v = a.value().toString();
    if (n == "size") initSize_ = ParseSize(v);
    else if (n == "mininfo") minSize_ = ParseSize(v);
    else if (n == "caption") caption_ = ParseInsets(v.toStdWString());
    else if (n == "sizebox") sizeBox_ = ParseInsets(v.toStdWString());
    else if (n == "bkcolor" && host_) host_->SetBackground(ParseColor(v.toStdWString()));
    else if (n == "fontsize") fontSize_ = v.toInt();
    else if (n == "translucent" && host_ && IsTrue(v)) host_->SetTranslucent();
  }
}

void SkinWindow::AttachLayout(Control* root) {
  root_.reset(root);
  if (!root || !host_) return;
  font_.setPixelSize(Scale(fontSize_));
  root->AttachTo(this, nullptr, host_);
  ApplyInitSize();
  Relayout();
}

void SkinWindow::ApplyInitSize() {
  if (!host_ || !initSize_.isValid() || initSize_.isEmpty()) return;
  host_->resize(Scale(initSize_.width()), Scale(initSize_.height()));
  if (minSize_.isValid() && !minSize_.isEmpty())
    host_->setMinimumSize(Scale(minSize_.width()), Scale(minSize_.height()));
}

void SkinWindow::SetDPI(int dpi) {
  if (dpi <= 0) dpi = 96;
  if (dpi == dpi_) return;
  dpi_ = dpi;
  font_.setPixelSize(Scale(fontSize_));
  ApplyInitSize();
  NeedUpdate();
}

void SkinWindow::NeedUpdate() {
  if (layoutQueued_ || !host_) return;
  layoutQueued_ = true;
  Handle h = handle();
  QTimer::singleShot(0, host_, [this, h] {
    if (!IsWindow(h)) return;
    layoutQueued_ = false;
    Relayout();
  });
}

void SkinWindow::Relayout() {
  layoutQueued_ = false;
  if (root_ && host_) root_->SetPos(QRect(0, 0, host_->width(), host_->height()));
}

void SkinWindow::ShowWindow(bool show, bool activate) {
  unsigned flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (activate ? 0u : unsigned(SWP_NOACTIVATE));
  SetWindowPos(ZOrder::None, 0, 0, 0, 0, flags | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

bool SkinWindow::SetWindowPos(ZOrder insertAfter, int x, int y, int cx, int cy, unsigned flags) {
  if (!IsAlive() || !host_) return false;
  Message msg;
  msg.id = WM_WINDOWPOSCHANGING;
  msg.payload = MakePayload(WindowPos{insertAfter, x, y, cx, cy, flags});
  HandleMessage(msg);
  if (!IsAlive()) return false;
  ApplyWindowPos(*msg.Get<WindowPos>());
  return true;
}

void SkinWindow::ApplyWindowPos(const WindowPos& pos) {
  if (!(pos.flags & SWP_NOMOVE)) host_->move(pos.x, pos.y);
  if (!(pos.flags & SWP_NOSIZE)) host_->resize(std::max(0, pos.cx), std::max(0, pos.cy));
  // Qt's widget takes its own last request as granted: when the window manager answered it with
  // the geometry it had reported before (a size below the minimum, a move it refused), Qt reports
  // no change and the widget keeps the requested one. A request for that same geometry then does
  // nothing at the widget; the native window is asked directly.
  if (!(pos.flags & (SWP_NOMOVE | SWP_NOSIZE)) && IsTopLevel() && host_->isVisible()) {
    QWindow* w = host_->windowHandle();
    if (w && w->handle() && w->geometry() != host_->geometry()) w->setGeometry(host_->geometry());
  }
  if (!(pos.flags & SWP_NOZORDER)) {
    switch (pos.insertAfter) {
      case ZOrder::TopMost:
        SetTopMost(true);
        break;
      case ZOrder::NoTopMost:
        SetTopMost(false);
        break;
      case ZOrder::Top:
        Raise(host_);
        break;
      case ZOrder::Bottom:
        host_->lower();
        break;
      case ZOrder::None:
        break;
    }
  }
  if ((pos.flags & SWP_SHOWWINDOW) && !host_->isVisible()) {
    Relayout();
    host_->show();
    if (!(pos.flags & SWP_NOACTIVATE)) {
      Raise(host_);
      if (!surfaceChild_) host_->activateWindow();  // a child never takes the focus from its window
    }
    Message m;
    m.id = WM_SHOWWINDOW;
    m.wParam = 1;
    HandleMessage(m);
    if (!IsAlive()) return;
    if (!initSent_) PostMessage(handle(), kMsgWindowInit);
  } else if ((pos.flags & SWP_HIDEWINDOW) && host_->isVisible()) {
    host_->hide();
    host_->Hidden();
    Message m;
    m.id = WM_SHOWWINDOW;
    m.wParam = 0;
    HandleMessage(m);
  }
}

void SkinWindow::CenterWindow() {
  if (!host_) return;
  QRect area = PrimaryScreenRect();
  if (host_->parentWidget()) area = QRect(QPoint(0, 0), host_->parentWidget()->size());
  if (surfaceChild_ && host_->windowHandle() && host_->windowHandle()->parent())
    area = QRect(QPoint(0, 0), host_->windowHandle()->parent()->size());
  // A window larger than the screen is fitted to it (its layout takes the difference, down to
  // its minimum size): centred as it is, its edges and the close button on them would be off
  // the screen.
  if (IsTopLevel() && (host_->width() > area.width() || host_->height() > area.height()))
    host_->resize(std::min(host_->width(), area.width()), std::min(host_->height(), area.height()));
  QSize s = host_->size();
  host_->move(area.left() + std::max(0, (area.width() - s.width()) / 2),
              area.top() + std::max(0, (area.height() - s.height()) / 2));
}

void SkinWindow::ResizeClient(int cx, int cy) {
  if (host_) host_->resize(cx, cy);
}

void SkinWindow::SetTopMost(bool on) {
  topMost_ = on;
  if (!host_) return;
  if (!IsTopLevel()) {
    if (on) Raise(host_);
    return;
  }
  if (host_->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) {
    if (on) Raise(host_);
    return;
  }
  bool visible = host_->isVisible();
  host_->setWindowFlag(Qt::WindowStaysOnTopHint, on);  // Qt hides the window to change this
  if (visible) host_->show();
}

bool SkinWindow::IsVisible() const { return host_ && host_->isVisible(); }
bool SkinWindow::IsZoomed() const { return zoomed_; }

bool SkinWindow::IsExposed() const {
  if (!host_ || !host_->isVisible()) return false;
  if (!IsTopLevel()) return true;
  QWindow* w = host_->windowHandle();
  return w && w->isExposed() && !host_->isMinimized();
}

void SkinWindow::Remap(bool newMap) {
  if (!IsTopLevel() || !host_->isVisible()) return;
  host_->setWindowState(host_->windowState() & ~Qt::WindowMinimized);
  if (!newMap) {
    // Asking for activation makes a window manager bring an iconified window back with its
    // states (on top stays).
    host_->activateWindow();
    host_->raise();
    return;
  }
  // Unmapped behind the manager's back: withdrawn and mapped again; the manager dropped its
  // states, so they are stated again at the map.
  host_->hide();
  if (topMost_) {
    host_->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    host_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  }
  host_->show();
}

bool RemakeNativeWindowOf(QWidget* widget) {
  auto* host = dynamic_cast<SkinHostWidget*>(widget);
  return host && host->owner() && host->owner()->RemakeNativeWindow();
}

bool SkinWindow::RemakeNativeWindow() {
  if (!IsTopLevel()) return false;
  const QRect geometry = GetWindowRect();
  const bool visible = host_->isVisible();
  // The server destroyed the children's native windows with it.
  std::vector<SkinWindow*> surfaces;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* child = dynamic_cast<SkinHostWidget*>(w);
    SkinWindow* owner = child ? child->owner() : nullptr;
    if (owner && owner != this && owner->surfaceChild_ && owner->parent_ == handle()) surfaces.push_back(owner);
  }
  host_->hide();
  host_->RemakeNative();
  host_->setGeometry(geometry);
  if (visible) {
    host_->show();
    Raise(host_);
    host_->activateWindow();
  }
  for (SkinWindow* child : surfaces) {
    if (!child->host_) continue;
    const bool shown = child->host_->isVisible();
    child->host_->hide();
    child->host_->RemakeNative();
    child->surfaceChild_ = false;
    child->MakeSurfaceChildOf(handle());
    if (shown) child->host_->show();
  }
  return true;
}

QRect SkinWindow::GetWindowRect() const {
  if (!host_) return QRect();
  if (IsTopLevel()) return host_->geometry();
  return QRect(host_->mapToGlobal(QPoint(0, 0)), host_->size());
}

QRect SkinWindow::GetPlacedRect() const {
  if (!host_) return QRect();
  QWindow* w = IsTopLevel() && host_->isVisible() ? host_->windowHandle() : nullptr;
  return w && w->handle() ? w->geometry() : GetWindowRect();
}

QRect SkinWindow::GetClientRect() const { return host_ ? QRect(QPoint(0, 0), host_->size()) : QRect(); }

bool SkinWindow::MakeChildOf(Handle parent) {
  Window* pw = FromHandle(parent);
  if (!host_ || !pw || !pw->widget()) return false;
  bool visible = host_->isVisible();
  QSize size = host_->size();
  // A child drawn by its parent, not a native window of its own: the exam window's web view
  // composes its content through the GPU path, and a native child inside it is never painted
  // (it shows black).
  host_->setAttribute(Qt::WA_NativeWindow, false);
  host_->setParent(pw->widget(), Qt::Widget);
  host_->resize(size);
  parent_ = parent;
  style_ = (style_ & ~(WS_POPUP | WS_CAPTION)) | WS_CHILD;
  if (visible) host_->show();
  return true;
}

bool SkinWindow::MakeSurfaceChildOf(Handle parent) {
  Window* pw = FromHandle(parent);
  if (!host_ || !pw || !pw->widget()) return false;
  QWidget* parentWidget = pw->widget();
  parentWidget->winId();
  QWindow* parentWindow =
      parentWidget->windowHandle() ? parentWidget->windowHandle() : parentWidget->window()->windowHandle();
  if (!parentWindow) return false;
  const bool visible = host_->isVisible();
  const QSize size = host_->size();
  host_->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
  host_->resize(size);
  host_->winId();
  QWindow* own = host_->windowHandle();
  if (!own) return false;
  own->setTransientParent(nullptr);
  own->setParent(parentWindow);
  // A parent window deleted first would delete this one under the widget that owns it.
  QObject::connect(parentWindow, &QObject::destroyed, host_, [host = host_] {
    if (host->windowHandle()) host->windowHandle()->setParent(nullptr);
  });
  parent_ = parent;
  surfaceChild_ = true;
  style_ = (style_ & ~(WS_POPUP | WS_CAPTION)) | WS_CHILD;
  if (visible) host_->show();
  return true;
}

bool SkinWindow::IsTopLevel() const { return host_ && host_->isWindow() && !surfaceChild_; }

int SkinWindow::ShowModal() {
  Handle h = handle();
  if (!IsWindow(h)) return 0;
  ShowWindow(true);
  return RunModalLoop(h);
}

void SkinWindow::Close(int code) { PostMessage(handle(), WM_CLOSE, static_cast<std::uintptr_t>(code)); }

Control* SkinWindow::FindControl(const std::wstring& name) const {
  return root_ && !name.empty() ? root_->FindControl(name) : nullptr;
}

Control* SkinWindow::FindControlAt(QPoint pt) const {
  if (!host_) return nullptr;
  for (QWidget* w = host_->childAt(pt); w && w != host_; w = w->parentWidget()) {
    if (auto* cw = dynamic_cast<ControlWidget*>(w)) {
      Control* c = cw->control();
      // Edits own their editor widget; the editor belongs to the edit.
      if (c) return c;
    }
  }
  return nullptr;
}

Control* SkinWindow::GetFocus() const {
  if (!host_) return nullptr;
  for (QWidget* w = host_->focusWidget(); w && w != host_; w = w->parentWidget())
    if (auto* cw = dynamic_cast<ControlWidget*>(w)) return cw->control();
  return nullptr;
}

void SkinWindow::SendNotify(Control* sender, const std::string& type, std::uintptr_t wParam, std::intptr_t lParam,
                            bool async) {
  NotifyMsg n{type, sender, wParam, lParam};
  if (async) {
    PostMessage(handle(), kMsgAsyncNotify, 0, 0, MakePayload(n));
    return;
  }
  if (IsAlive()) Notify(n);
}

void SkinWindow::Notify(NotifyMsg& msg) {
  if (msg.type == "click") OnClick(msg);
}

void SkinWindow::SelectOptionInGroup(Option* selected) {
  if (!root_) return;
  std::vector<Control*> stack{root_.get()};
  while (!stack.empty()) {
    Control* c = stack.back();
    stack.pop_back();
    if (auto* o = dynamic_cast<Option*>(c)) {
      if (o != selected && o->IsSelected() && o->GetGroup() == selected->GetGroup()) o->Selected(false, false);
    }
    if (auto* k = dynamic_cast<Container*>(c)) {
      for (int i = 0; i < k->GetCount(); ++i) stack.push_back(k->GetItemAt(i));
      if (auto* l = dynamic_cast<List*>(c); l && l->GetHeader()) stack.push_back(l->GetHeader());
    }
  }
}

int SkinWindow::OnNcHitTest(QPoint) { return HTCLIENT; }

std::intptr_t SkinWindow::HandleMessage(Message& msg) {
  switch (msg.id) {
    case kMsgWindowInit:
      if (!initSent_) {
        initSent_ = true;
        SendNotify(root_.get(), "windowinit");
      }
      return 0;
    case kMsgAsyncNotify:
      if (NotifyMsg* n = msg.Get<NotifyMsg>()) Notify(*n);
      return 0;
    case WM_CLOSE:
      modalCode_ = static_cast<int>(msg.wParam);
      EndModalLoop(handle(), modalCode_);
      Destroy();
      return 0;
    case WM_SYSCOMMAND:
      if ((msg.wParam & 0xFFF0) == SC_CLOSE) {
        SendMessage(handle(), WM_CLOSE, 0);
        return 0;
      }
      break;
    default:
      break;
  }
  bool handled = false;
  std::intptr_t r = HandleCustomMessage(msg, handled);
  if (handled || !IsAlive()) return r;
  if (msg.id == WM_LBUTTONDBLCLK) {
    QPoint pt(static_cast<int>(msg.lParam & 0xFFFF), static_cast<int>((msg.lParam >> 16) & 0xFFFF));
    if (IsTopLevel() && OnNcHitTest(pt) == HTCAPTION) {
      // The platform's default: a double click on the caption maximises or restores.
      if (!zoomed_) {
        restoreRect_ = host_->geometry();
        host_->setGeometry(PrimaryScreenRect());
        zoomed_ = true;
      } else {
        host_->setGeometry(restoreRect_);
        zoomed_ = false;
      }
    }
  }
  return 0;
}

bool SkinWindow::OnKeyEvent(unsigned message, unsigned vk) {
  Message msg;
  msg.id = message;
  msg.wParam = vk;
  bool handled = false;
  MessageHandler(msg, handled);
  if (handled || !IsAlive()) return true;
  if (message == WM_KEYDOWN && vk == VK_ESCAPE) {
    Close(IDCANCEL);
    return true;
  }
  if (message == WM_SYSKEYDOWN && vk == VK_F4) {
    SendMessage(handle(), WM_SYSCOMMAND, SC_CLOSE);
    return true;
  }
  if (message == WM_KEYDOWN && vk == VK_RETURN) {
    if (auto* b = dynamic_cast<Button*>(GetFocus())) {
      b->Activate();
      return true;
    }
  }
  return false;
}

void SkinWindow::OnHostMousePress(QPoint pt, bool left) {
  if (!left) return;
  int ht = OnNcHitTest(pt);
  if (ht != HTCAPTION || !IsTopLevel()) return;
  if (host_->windowHandle() && host_->windowHandle()->startSystemMove()) return;
  dragging_ = true;
  dragOffset_ = host_->mapToGlobal(pt) - host_->pos();
}

void SkinWindow::OnHostMouseMove(QPoint globalPoint) {
  if (dragging_ && host_) host_->move(globalPoint - dragOffset_);
}

void SkinWindow::OnHostMouseRelease() { dragging_ = false; }

void SkinWindow::OnHostDoubleClick(QPoint pt) {
  Message m;
  m.id = WM_LBUTTONDBLCLK;
  m.lParam = (pt.x() & 0xFFFF) | ((pt.y() & 0xFFFF) << 16);
  HandleMessage(m);
}

void SkinWindow::OnHostResized() {
  Relayout();
  if (root_) SendNotify(root_.get(), "windowsize");
}

void SkinWindow::OnHostCloseRequested() { SendMessage(handle(), WM_SYSCOMMAND, SC_CLOSE); }

void SkinWindow::OnHostWidgetDestroyed() {
  // A child window goes down with its parent widget: the kit window ends too.
  host_ = nullptr;
  SetWidget(nullptr);
  root_.reset();
  if (IsAlive()) Destroy();
}

}  // namespace kit
