#pragma once
// Message targets with handles, the kit's counterpart of a native window.
//
// Every Window gets a handle when it is created and stays in the live-handle table until it is
// destroyed; IsWindow answers from that table on any thread. Messages are delivered on the GUI
// thread to HandleMessage. A Window may own a Qt widget (skinned windows do; the hidden dialog
// does not). Destroying a window first destroys the windows it owns (those whose Owner() is its
// handle: a prompt over a closing window ends with it), then sends it WM_DESTROY, removes its
// handle, deletes its widget and timers, and calls OnFinalMessage; the C++ object itself belongs
// to whoever created it.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "platform/kit/Message.h"

namespace kit {

class Window {
 public:
  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // GUI thread. Gives the window its handle (idempotent).
  Handle Create();
  // GUI thread. Safe to call twice; a no-op once destroyed or never created.
  void Destroy();

  Handle handle() const { return handle_; }
  bool IsAlive() const { return handle_ != 0; }

  // The window this one belongs to (its parent or owner), or 0.
  virtual Handle Owner() const { return 0; }

  QWidget* widget() const { return widget_.data(); }
  // The window owns widget from now on (deleted on Destroy).
  void SetWidget(QWidget* widget);

  // GUI thread. Default: WM_CLOSE destroys the window; everything else is ignored (0).
  virtual std::intptr_t HandleMessage(Message& msg);

 protected:
  // GUI thread, after WM_DESTROY and after the handle was removed.
  virtual void OnFinalMessage(Handle /*handle*/) {}

 private:
  Handle handle_ = 0;
  QPointer<QWidget> widget_;
  bool destroying_ = false;
};

// Any thread: whether handle names a live window.
bool IsWindow(Handle handle);
// GUI thread: the live window with that handle, or null.
Window* FromHandle(Handle handle);
// GUI thread: the Qt widget of the live window with that handle (a skinned window's frameless
// top-level or child widget), or null when the handle is dead or the window has none (the hidden
// dialog). This is where a layer that shows foreign content in a window puts its widget: the web
// layer parents a browser view to it (setParent, then setGeometry with a client rectangle, e.g. a
// Host control's GetPos()). The window owns the widget, so such a child is deleted with the window;
// hold it in a QPointer.
QWidget* WidgetFromHandle(Handle handle);

// GUI thread: the native (X) window id of the live window's widget, made native if it was not yet;
// 0 when the handle is dead or the window has no widget.
std::uintptr_t NativeWindowId(Handle handle);
// GUI thread: changed runs with the new native id whenever Qt replaces the native window of the
// live window's widget (a change of its window flags: top-most on and off). The watch ends with
// the widget or with StopWatchingNativeWindow; 0 when there is no widget to watch.
int WatchNativeWindow(Handle handle, std::function<void(std::uintptr_t nativeId)> changed);
void StopWatchingNativeWindow(int watch);

// Any thread. Queues the message for the GUI thread; it is delivered only if the window is still
// alive then. The payload is freed in every case. False when the handle is already dead.
bool PostMessage(Handle handle, unsigned id, std::uintptr_t wParam = 0, std::intptr_t lParam = 0,
                 std::unique_ptr<Payload> payload = nullptr);
// GUI thread. Delivers at once and returns the handler's result (0 for a dead handle).
std::intptr_t SendMessage(Handle handle, unsigned id, std::uintptr_t wParam = 0, std::intptr_t lParam = 0,
                          std::unique_ptr<Payload> payload = nullptr);

// GUI thread. Starts (or restarts) timer id of the window: WM_TIMER with wParam = id every
// periodMs. Timers end with KillTimer or with the window.
bool SetTimer(Handle handle, unsigned id, unsigned periodMs);
bool KillTimer(Handle handle, unsigned id);
bool HasTimer(Handle handle, unsigned id);

// GUI thread. Runs a nested event loop until EndModalLoop(handle, code) or the window's
// destruction (code 0 then); returns the code.
int RunModalLoop(Handle handle);
void EndModalLoop(Handle handle, int code);
bool InModalLoop(Handle handle);
// GUI thread. Ends every modal loop that runs now with code (a test that failed must not leave
// one running).
void EndAllModalLoops(int code);
// GUI thread. The window whose modal loop runs innermost now (the prompt the candidate faces),
// 0 when none runs.
Handle InnermostModalWindow();
// GUI thread. f runs whenever a modal loop starts or ends (controls that pause while a prompt
// covers them); the returned id removes it again.
int AddModalLoopListener(std::function<void()> f);
void RemoveModalLoopListener(int id);

// GUI thread. Delivers every message posted so far (tests and teardown).
void ProcessPostedMessages();
// Number of live windows (tests).
size_t LiveWindowCount();

}  // namespace kit
