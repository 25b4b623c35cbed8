/*
 * Owns the view, page and web channel behind one Browser, and turns the engine's signals and input
 * events into calls on the browser's handler. Keys and side mouse buttons pass through eventFilter
 * before the engine's widget gets them; load, menu and permission signals arrive through the
 * connections made in the constructor. A handler call may take the view or the whole browser down,
 * so several paths check again afterwards. Forced closes, accepted close requests and the loss of
 * the view meet in FinishClose, which sets closing_ and leaves the destruction to the event loop.
 */
#include "platform/web/BrowserHost.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <algorithm>

#include "common/StartTrace.h"
#include "platform/web/Browser.h"
#include "platform/web/BrowserHandler.h"
#include "platform/web/BrowserPage.h"
#include "platform/web/PageApi.h"
#include "platform/web/PageApiEndpoint.h"
#include "platform/web/Runtime.h"

namespace web {

namespace {

// Translates a Qt key to a Windows virtual-key code. Letters, digits and function keys are runs in
// both numberings, so an offset is enough: Key_C is 'A' + 2 = 'C', and Key_F5 is VK_F1 + 4. Both
// Enter keys give 0x0D. An unlisted key gives 0, which eventFilter does not record as held down.
int VirtualKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
      return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 0x0D;
    case Qt::Key_Shift:
      return 0x10;
    case Qt::Key_Control:
      return 0x11;
    case Qt::Key_Alt:
      return 0x12;
    case Qt::Key_Escape:
      return 0x1B;
    case Qt::Key_Space:
      return 0x20;
    case Qt::Key_PageUp:
      return 0x21;
    case Qt::Key_PageDown:
      return 0x22;
    case Qt::Key_End:
      return 0x23;
    case Qt::Key_Home:
      return 0x24;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return 0x26;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return 0x28;
    case Qt::Key_Delete:
      return 0x2E;
    case Qt::Key_Back:
      return VK_BROWSER_BACK;
    case Qt::Key_Forward:
      return VK_BROWSER_FORWARD;
    default:
      return 0;
  }
}

// Only Shift, Control and Alt are carried over; Qt's other modifiers, such as Meta and the keypad
// flag, are dropped.
unsigned Modifiers(Qt::KeyboardModifiers m) {
  unsigned f = 0;
  if (m & Qt::ShiftModifier) f |= EVENTFLAG_SHIFT_DOWN;
  if (m & Qt::ControlModifier) f |= EVENTFLAG_CONTROL_DOWN;
  if (m & Qt::AltModifier) f |= EVENTFLAG_ALT_DOWN;
  return f;
}

// A feature not listed here still reaches the handler, as Other, so the handler must decide on
// that kind as well.
PermissionKind KindOf(QWebEnginePage::Feature f) {
  switch (f) {
    case QWebEnginePage::MediaAudioCapture:
      return PermissionKind::MediaAudioCapture;
    case QWebEnginePage::MediaVideoCapture:
      return PermissionKind::MediaVideoCapture;
    case QWebEnginePage::MediaAudioVideoCapture:
      return PermissionKind::MediaAudioVideoCapture;
    case QWebEnginePage::DesktopVideoCapture:
    case QWebEnginePage::DesktopAudioVideoCapture:
      return PermissionKind::DesktopCapture;
    default:
      return PermissionKind::Other;
  }
}

std::wstring W(const char* s) { return QString::fromLatin1(s).toStdWString(); }

}  // namespace

// Builds the view and page, then the page API, then the input filter and the signal connections.
// Nothing is loaded here: the channel and script must be in place before the first document is
// created, or that document would run without them.
BrowserHost::BrowserHost(Browser& owner, QWebEngineProfile* profile, QWidget* parent, const Rect& rect, bool visible)
    : owner_(owner) {
  int id = owner.GetIdentifier();
  view_ = new QWebEngineView(parent);
  // Kept for eventFilter, which compares it with the watched object to tell the view from its
  // children.
  viewObject_ = view_.data();
  page_ = new BrowserPage(id, profile, view_);
  view_->setPage(page_);
  // With this policy Qt emits customContextMenuRequested instead of opening a menu itself, which
  // is what brings the click to OnContextMenu.
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  view_->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());

  channel_ = new QWebChannel(page_);
  channel_->registerObject(PageApi::kChannelObject, new PageApiEndpoint(id, channel_));
  // The channel's transport is exposed in one script world only. It must be the world the script
  // below runs in, and MainWorld is also where the page's own code runs.
  page_->setWebChannel(channel_, QWebEngineScript::MainWorld);
  QWebEngineScript script;
  script.setName(QStringLiteral("pageApi"));
  // DocumentCreation puts the script ahead of the page's own scripts, so they can use the API from
  // their first line.
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  script.setSourceCode(PageApi::ScriptSource(id));
  page_->scripts().insert(script);

  // Covers the view and the children it has now; eventFilter adds those that are created later.
  WatchInput(view_);
  for (QObject* child : view_->children()) WatchInput(child);

  connect(page_, &QWebEnginePage::loadingChanged, this, &BrowserHost::OnLoadingChanged);
  connect(page_, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
    // The handler is fetched anew for each signal and may be null, so no connection holds on to a
    // pointer to it.
    if (BrowserHandler* h = owner_.handler()) h->OnAddressChange(owner_, url.toString().toStdString());
  });
  connect(page_, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
    if (BrowserHandler* h = owner_.handler()) h->OnTitleChange(owner_, title.toStdWString());
  });
  connect(page_, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest request) {
    // The page enters or leaves full screen only if the request is accepted; the handler is told
    // afterwards and cannot refuse.
    request.accept();
    if (BrowserHandler* h = owner_.handler()) h->OnFullscreenModeChange(owner_, request.toggleOn());
  });
  connect(
      page_, &QWebEnginePage::featurePermissionRequested, this,
      [this](const QUrl& origin, QWebEnginePage::Feature feature) {
        BrowserHandler* h = owner_.handler();
        // Without a handler the request is denied. The handler gets the normalised origin string,
        // while the engine must get back the same origin URL it asked with.
        bool grant =
            h && h->OnPermissionRequest(owner_, Runtime::OriginOf(origin.toString().toStdString()), KindOf(feature));
        page_->setFeaturePermission(
            origin, feature, grant ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
      });
  connect(page_, &QWebEnginePage::windowCloseRequested, this, &BrowserHost::OnCloseRequested);
  connect(view_, &QWidget::customContextMenuRequested, this, &BrowserHost::OnContextMenu);
  // The kit window deletes its child widgets with it: a browser whose view went that way is
  // closed like any other (OnBeforeClose, then destruction).
  connect(view_, &QObject::destroyed, this, [this] {
    view_ = nullptr;  // it is only a QObject by now
    viewObject_ = nullptr;
    page_ = nullptr;
    channel_ = nullptr;
    // Comes after the pointers are cleared, so that FinishClose does not try to hide a widget that
    // is already being destroyed.
    FinishClose();
  });
  view_->setVisible(visible);
}

// closing_ is set first so that anything arriving during teardown finds the host closed. The
// view's signals are cut before the view is deleted, or its destroyed signal would call back into
// this half-destroyed host. If the parent window has already deleted the view, view_ is null and
// only the DevTools window is left to delete.
BrowserHost::~BrowserHost() {
  closing_ = true;
  disconnect();
  delete devTools_.data();
  if (view_) {
    view_->disconnect(this);
    if (page_) page_->disconnect(this);
    delete view_.data();
  }
}

// The engine's view hands its focus to an inner widget through the focus proxy; until there is
// one, the view itself counts as the input widget.
QWidget* BrowserHost::InputWidget() const {
  if (!view_) return nullptr;
  return view_->focusProxy() ? view_->focusProxy() : view_.data();
}

// Can be called repeatedly for the same object. Removing the filter first keeps it installed once,
// and installing it again makes it the latest, which Qt asks first. Children that are not widgets
// get no key or mouse input and are skipped.
void BrowserHost::WatchInput(QObject* object) {
  if (object && object->isWidgetType()) {
    object->removeEventFilter(this);
    object->installEventFilter(this);
  }
}

// Returning true stops the event before the engine's widget sees it. keysDown_ holds the mapped
// keys that are down now; swallowedKeys_ holds the codes whose press the handler took, so that the
// matching release is withheld too and the page never gets a release without its press.
bool BrowserHost::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
      if (watched == viewObject_) WatchInput(static_cast<QChildEvent*>(event)->child());
      return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      if (watched == viewObject_ && view_ && view_->focusProxy()) return false;  // seen at the focus proxy
      auto* ke = static_cast<QKeyEvent*>(event);
      int vk = VirtualKey(ke->key());
      if (event->type() == QEvent::KeyRelease) {
        // A held key can produce auto-repeat releases. These must not count as letting go, so both
        // sets change only on the real release. For a swallowed F5, repeat releases return true
        // and leave its code in place; the final one removes it and still returns true.
        if (!ke->isAutoRepeat()) keysDown_.erase(vk);
        if (swallowedKeys_.count(vk)) {
          if (!ke->isAutoRepeat()) swallowedKeys_.erase(vk);
          return true;
        }
        return false;
      }
      // Recorded before the event is built, so the keysDown set the handler receives includes the
      // key being pressed.
      if (vk) keysDown_.insert(vk);
      BrowserHandler* h = owner_.handler();
      if (!h) return false;
      KeyEvent e;
      e.type = KeyEventType::RawKeyDown;
      e.windowsKeyCode = vk;
      e.modifiers = Modifiers(ke->modifiers());
      QWidget* input = InputWidget();
      // The widget's input-method state stands in for the focused element: ImEnabled is true when
      // the widget currently takes text input.
      e.focusOnEditableField = input && input->inputMethodQuery(Qt::ImEnabled).toBool();
      e.keysDown = keysDown_;
      if (h->OnPreKeyEvent(owner_, e)) {
        swallowedKeys_.insert(vk);
        return true;
      }
      return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() != Qt::BackButton && me->button() != Qt::ForwardButton) return false;
      // The side buttons are offered to the handler as the browser back and forward keys, so one
      // rule in OnPreKeyEvent can cover both.
      int vk = me->button() == Qt::BackButton ? VK_BROWSER_BACK : VK_BROWSER_FORWARD;
      // A release or double-click follows the answer given to the last press. The code stays in
      // swallowedKeys_ after the release because Qt delivers a double-click as press, release,
      // double-click, release, and all four must be treated alike.
      if (event->type() != QEvent::MouseButtonPress) return swallowedKeys_.count(vk) != 0;
      BrowserHandler* h = owner_.handler();
      KeyEvent e;
      e.windowsKeyCode = vk;
      e.modifiers = Modifiers(me->modifiers());
      e.keysDown = keysDown_;
      // Added to the event's copy only: button releases do not touch keysDown_, so the code would
      // stay there as if held down.
      e.keysDown.insert(vk);
      if (h && h->OnPreKeyEvent(owner_, e)) {
        swallowedKeys_.insert(vk);
        return true;
      }
      // This press goes through to the page, so a mark left by an earlier swallowed press must not
      // hold back its release.
      swallowedKeys_.erase(vk);
      return false;
    }
    default:
      return false;
  }
}

// Reports a start as OnLoadingStateChange(true), then OnLoadStart. An ending is reported the other
// way round: OnLoadEnd or OnLoadError first, then OnLoadingStateChange(false). Once closing_ is
// set the handler hears nothing more.
void BrowserHost::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
  if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus ||
      info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
    common::StartStep(
        ((info.status() == QWebEngineLoadingInfo::LoadStartedStatus ? "page load started " : "page loaded ") +
         info.url().path().toStdString())
            .c_str());
  BrowserHandler* h = owner_.handler();
  if (!h || closing_ || !page_) return;
  int id = owner_.GetIdentifier();
  // A handler callback may run a nested event loop, in which the browser can be destroyed along
  // with this host. The check captures only the id, so it reads no member, and it must come before
  // owner_ is used again.
  auto alive = [id] { return Runtime::FromId(id) != nullptr; };
  QWebEngineHistory* history = page_->history();
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
      h->OnLoadingStateChange(owner_, true, history->canGoBack(), history->canGoForward());
      if (alive() && owner_.handler()) owner_.handler()->OnLoadStart(owner_);
      return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      h->OnLoadEnd(owner_, 200);
      break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      // A stopped load may carry no error details: code 0 with empty text is reported as -3 and
      // ERR_ABORTED.
      h->OnLoadError(owner_, owner_.GetMainFrameUrl(), info.errorCode() ? info.errorCode() : -3,
                     info.errorString().isEmpty() ? "ERR_ABORTED" : info.errorString().toStdString(),
                     info.url().toString().toStdString());
      break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      // An HTTP error status is a page like any other, as the engine's own load handler sees it.
      if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) h->OnLoadEnd(owner_, info.errorCode());
      else
        h->OnLoadError(owner_, owner_.GetMainFrameUrl(), info.errorCode(), info.errorString().toStdString(),
                       info.url().toString().toStdString());
      break;
  }
  if (alive() && owner_.handler())
    owner_.handler()->OnLoadingStateChange(owner_, false, history->canGoBack(), history->canGoForward());
}

// Collects what was clicked, offers the matching default items to the handler for editing, and
// shows what is left. The request's data is copied into params because the chosen command runs
// later, when the view may hold another request.
void BrowserHost::OnContextMenu(const QPoint& pos) {
  BrowserHandler* h = owner_.handler();
  QWebEngineContextMenuRequest* req = view_ ? view_->lastContextMenuRequest() : nullptr;
  if (!h || !req || !page_) return;
  ContextMenuParams params;
  params.x = pos.x();
  params.y = pos.y();
  params.linkUrl = req->linkUrl().toString().toStdString();
  params.selectionText = req->selectedText().toStdString();
  params.sourceUrl = req->mediaUrl().toString().toStdString();
  switch (req->mediaType()) {
    case QWebEngineContextMenuRequest::MediaTypeImage:
      params.mediaType = MediaType::Image;
      break;
    case QWebEngineContextMenuRequest::MediaTypeVideo:
      params.mediaType = MediaType::Video;
      break;
    case QWebEngineContextMenuRequest::MediaTypeAudio:
      params.mediaType = MediaType::Audio;
      break;
    case QWebEngineContextMenuRequest::MediaTypeCanvas:
      params.mediaType = MediaType::Canvas;
      break;
    case QWebEngineContextMenuRequest::MediaTypeFile:
      params.mediaType = MediaType::File;
      break;
    case QWebEngineContextMenuRequest::MediaTypePlugin:
      params.mediaType = MediaType::Plugin;
      break;
    default:
      params.mediaType = MediaType::None;
      break;
  }
  // The engine does not say in which frame the click was: every click counts as the page's.
  int flags = CM_TYPEFLAG_PAGE;
  // The flags add up: a click on selected link text carries PAGE, LINK and SELECTION together.
  if (!params.linkUrl.empty()) flags |= CM_TYPEFLAG_LINK;
  if (params.mediaType != MediaType::None) flags |= CM_TYPEFLAG_MEDIA;
  if (!params.selectionText.empty()) flags |= CM_TYPEFLAG_SELECTION;
  if (req->isContentEditable()) flags |= CM_TYPEFLAG_EDITABLE;
  params.typeFlags = flags;

  // The engine's own items for the click, in its usual order.
  ContextMenuModel model;
  auto ef = req->editFlags();
  // The first match decides the whole menu: edit field, selection, image, then navigation. An
  // image clicked while text is selected therefore offers Copy and not Copy Image, and a plain
  // link gets Back, Forward and Reload.
  if (flags & CM_TYPEFLAG_EDITABLE) {
    model.items = {{MENU_ID_UNDO, W("Undo"), bool(ef & QWebEngineContextMenuRequest::CanUndo)},
                   {MENU_ID_REDO, W("Redo"), bool(ef & QWebEngineContextMenuRequest::CanRedo)},
                   {MENU_ID_CUT, W("Cut"), bool(ef & QWebEngineContextMenuRequest::CanCut)},
                   {MENU_ID_COPY, W("Copy"), bool(ef & QWebEngineContextMenuRequest::CanCopy)},
                   {MENU_ID_PASTE, W("Paste"), bool(ef & QWebEngineContextMenuRequest::CanPaste)},
                   {MENU_ID_DELETE, W("Delete"), bool(ef & QWebEngineContextMenuRequest::CanDelete)},
                   {MENU_ID_SELECT_ALL, W("Select All"), bool(ef & QWebEngineContextMenuRequest::CanSelectAll)}};
  } else if (flags & CM_TYPEFLAG_SELECTION) {
    model.items = {{MENU_ID_COPY, W("Copy"), true}};
  } else if (params.mediaType == MediaType::Image) {
    model.items = {{MENU_ID_COPY_IMAGE, W("Copy Image"), true}};
  } else {
    model.items = {{MENU_ID_BACK, W("Back"), page_->history()->canGoBack()},
                   {MENU_ID_FORWARD, W("Forward"), page_->history()->canGoForward()},
                   {MENU_ID_RELOAD, W("Reload"), true}};
  }
  h->OnBeforeContextMenu(owner_, params, model);
  // view_ is tested again because the handler's callback may have led to the view being deleted.
  if (model.items.empty() || !view_) return;
  auto* menu = new QMenu(view_);
  // popup() returns at once, so the menu must outlive this method; it deletes itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const ContextMenuItem& item : model.items) {
    QAction* a = menu->addAction(QString::fromStdWString(item.label));
    a->setEnabled(item.enabled);
    int command = item.commandId;
    // params and command are captured by value since model is gone by the time an item is chosen.
    // With this as the context object, the connection ends if the host is destroyed first.
    connect(a, &QAction::triggered, this, [this, params, command] { RunMenuCommand(params, command); });
  }
  menu->popup(view_->mapToGlobal(pos));
}

// The handler has first say. If it declines, the engine's own commands run here, and an id the
// handler added itself does nothing.
void BrowserHost::RunMenuCommand(const ContextMenuParams& params, int commandId) {
  BrowserHandler* h = owner_.handler();
  if (h && h->OnContextMenuCommand(owner_, params, commandId)) return;
  // The page may have gone while the menu was open or during the handler's call.
  if (!page_) return;
  QWidget* input = InputWidget();
  switch (commandId) {
    case MENU_ID_BACK:
      page_->triggerAction(QWebEnginePage::Back);
      break;
    case MENU_ID_FORWARD:
      page_->triggerAction(QWebEnginePage::Forward);
      break;
    case MENU_ID_RELOAD:
      page_->triggerAction(QWebEnginePage::Reload);
      break;
    case MENU_ID_UNDO:
      page_->triggerAction(QWebEnginePage::Undo);
      break;
    case MENU_ID_REDO:
      page_->triggerAction(QWebEnginePage::Redo);
      break;
    case MENU_ID_CUT:
      page_->triggerAction(QWebEnginePage::Cut);
      break;
    case MENU_ID_COPY:
      page_->triggerAction(QWebEnginePage::Copy);
      break;
    case MENU_ID_PASTE:
      page_->triggerAction(QWebEnginePage::Paste);
      break;
    case MENU_ID_SELECT_ALL:
      page_->triggerAction(QWebEnginePage::SelectAll);
      break;
    case MENU_ID_COPY_IMAGE:
      CopyImageOfContextMenu();
      break;
    case MENU_ID_DELETE:
      // The engine has no action for it: the Delete key does the same in an edit field.
      if (input) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
        // sendEvent delivers before it returns, so the two events can live on the stack.
        QApplication::sendEvent(input, &press);
        QApplication::sendEvent(input, &release);
      }
      break;
    default:
      break;
  }
}

void BrowserHost::CopyImageOfContextMenu() {
  if (view_ && page_ && view_->lastContextMenuRequest()) page_->triggerAction(QWebEnginePage::CopyImageToClipboard);
}

void BrowserHost::SetZoomLevel(double level) {
  // The level is kept as given and only the factor is limited: level 2 gives 1.5, while level -4
  // gives 0, raised to 0.25, and level 20 gives 6, cut to 5.
  zoomLevel_ = level;
  if (!page_) return;
  double factor = std::clamp(1.0 + level / 4.0, 0.25, 5.0);
  page_->setZoomFactor(factor);
}

void BrowserHost::ShowDevTools() {
  if (!page_) return;
  // The window deletes itself when closed, which clears devTools_, so the next call builds a new
  // one; while it is open the same window is raised again.
  if (!devTools_) {
    devTools_ = new QWebEngineView();
    devTools_->setAttribute(Qt::WA_DeleteOnClose);
    devTools_->setWindowTitle(QStringLiteral("DevTools"));
    // Parented to the DevTools view, so the page goes when that window does.
    auto* devPage = new QWebEnginePage(page_->profile(), devTools_);
    devTools_->setPage(devPage);
    page_->setDevToolsPage(devPage);
    devTools_->resize(900, 600);
  }
  devTools_->show();
  devTools_->raise();
}

void BrowserHost::Close(bool force) {
  if (closing_) return;
  if (force) {
    // The handler is still told of a forced close, but its answer is ignored. If it closes the
    // browser from inside DoClose, the FinishClose below returns at once.
    if (BrowserHandler* h = owner_.handler()) h->DoClose(owner_);
    FinishClose();
    return;
  }
  if (!page_) return FinishClose();
  // The page's beforeunload handlers run first; windowCloseRequested follows when it may close.
  page_->triggerAction(QWebEnginePage::RequestClose);
}

// Reached after Close(false) once the page agrees to go, and also when the page calls
// window.close(). Without a handler nothing can cancel the close.
void BrowserHost::OnCloseRequested() {
  if (closing_) return;
  BrowserHandler* h = owner_.handler();
  bool cancel = h && h->DoClose(owner_);
  if (!cancel) FinishClose();
}

// Takes effect once; later calls return at the closing_ test. It is often reached from a signal of
// the page or view, or from a handler's callback, so deleting the browser here would pull objects
// from under code still on the stack. The zero timer waits for the event loop, and it carries only
// the id because this host may be gone by then.
void BrowserHost::FinishClose() {
  if (closing_) return;
  closing_ = true;
  if (view_) view_->hide();
  int id = owner_.GetIdentifier();
  QTimer::singleShot(0, QCoreApplication::instance(), [id] { Runtime::DestroyBrowser(id); });
}

}  // namespace web
