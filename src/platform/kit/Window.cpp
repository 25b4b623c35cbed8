#include "platform/kit/Window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace kit {
namespace {

// The live-handle table. Guarded because IsWindow and PostMessage are called from any thread;
// the Window pointers themselves are only used on the GUI thread.
std::mutex g_tableMutex;
std::map<Handle, Window*> g_table;
std::atomic<Handle> g_nextHandle{0x10000};

struct TimerKey {
  Handle handle;
  unsigned id;
  bool operator<(const TimerKey& o) const { return handle != o.handle ? handle < o.handle : id < o.id; }
};
std::map<TimerKey, QTimer*> g_timers;  // GUI thread only

struct ModalState {
  QEventLoop* loop = nullptr;
  int code = 0;
  bool ended = false;
};
std::map<Handle, ModalState*> g_modal;                  // GUI thread only
std::vector<Handle> g_modalStack;                       // GUI thread only, innermost last
std::map<int, std::function<void()>> g_modalListeners;  // GUI thread only
int g_nextModalListener = 1;

void NotifyModalLoopListeners() {
  std::vector<std::function<void()>> listeners;
  for (const auto& entry : g_modalListeners) listeners.push_back(entry.second);
  for (const auto& f : listeners) f();  // a listener may remove itself
}

const QEvent::Type kPostedMessageEvent = static_cast<QEvent::Type>(QEvent::User + 0x4B1);

// Posted messages wait in this queue, one wake-up event in Qt's queue each, so they keep Qt's
// order among the GUI thread's events. The queue hands each message over under a lock of its own
// rather than inside a heap event: Qt's own queue locks are invisible to ThreadSanitizer, and a
// message that crossed threads only through them would look like a race in every sanitizer run.
// The wake-up events are made inside Qt (clone of one prototype) for the same reason.
struct PostedMessage {
  Handle target;
  Message message;  // owns the payload: freed when delivered or dropped
};
std::mutex g_postMutex;
std::deque<PostedMessage> g_posted;  // guarded by g_postMutex
std::atomic<int> g_pendingPosts{0};

QEvent* NewWakeEvent() {
  static const QEvent prototype(kPostedMessageEvent);
  return prototype.clone();
}

// Undelivered messages (posted after the loop's last round) go with the application object, while
// what their payloads hold can still be freed.
void DropPostedMessages() {
  std::deque<PostedMessage> dropped;
  {
    std::lock_guard<std::mutex> lock(g_postMutex);
    dropped.swap(g_posted);
    g_pendingPosts = 0;
  }
}

// Lives on the GUI thread and delivers posted messages there.
class Dispatcher final : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != kPostedMessageEvent) return QObject::event(e);
    PostedMessage posted;
    {
      std::lock_guard<std::mutex> lock(g_postMutex);
      if (g_posted.empty()) return true;  // dropped with the application
      posted = std::move(g_posted.front());
      g_posted.pop_front();
      --g_pendingPosts;
    }
    if (Window* w = FromHandle(posted.target)) w->HandleMessage(posted.message);
    return true;
  }
};

Dispatcher* GetDispatcher() {
  // Created on first use; moved to the application's thread so posts from workers that happen to
  // come first still land on the GUI thread.
  static Dispatcher* dispatcher = [] {
    auto* d = new Dispatcher;
    if (QCoreApplication::instance()) d->moveToThread(QCoreApplication::instance()->thread());
    qAddPostRoutine(DropPostedMessages);
    return d;
  }();
  return dispatcher;
}

void KillTimersOf(Handle handle) {
  for (auto it = g_timers.begin(); it != g_timers.end();) {
    if (it->first.handle == handle) {
      it->second->stop();
      it->second->deleteLater();
      it = g_timers.erase(it);
    } else {
      ++it;
    }
  }
}

// A closed window's widgets, pictures and frames go back to the heap once Qt has deleted them;
// glibc keeps freed pages of a long-running process unless asked. One trim a moment after the
// last of a run of closes (a trim walks every arena: a few ms).
void TrimHeapSoon() {
  static bool pending = false;
  if (pending || !QCoreApplication::instance()) return;
  pending = true;
  QTimer::singleShot(1000, QCoreApplication::instance(), [] {
    pending = false;
    malloc_trim(0);
  });
}

}  // namespace

Window::Window() = default;

Window::~Window() { Destroy(); }

Handle Window::Create() {
  if (handle_ != 0) return handle_;
  GetDispatcher();
  handle_ = ++g_nextHandle;
  std::lock_guard<std::mutex> lock(g_tableMutex);
  g_table[handle_] = this;
  return handle_;
}

void Window::Destroy() {
  if (handle_ == 0 || destroying_) return;
  destroying_ = true;
  // Owned windows go first, as they do when an owner window is destroyed on the desktop.
  std::vector<Handle> owned;
  {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    for (const auto& [h, w] : g_table)
      if (w != this && w->Owner() == handle_) owned.push_back(h);
  }
  for (Handle h : owned)
    if (Window* w = FromHandle(h)) w->Destroy();
  Message destroy;
  destroy.id = WM_DESTROY;
  HandleMessage(destroy);
  Handle old = handle_;
  {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    g_table.erase(old);
  }
  handle_ = 0;
  KillTimersOf(old);
  auto modal = g_modal.find(old);
  if (modal != g_modal.end() && modal->second->loop) {
    modal->second->ended = true;
    modal->second->loop->exit(0);
  }
  if (widget_) {
    QWidget* w = widget_.data();
    widget_.clear();
    w->hide();
    w->deleteLater();
    if (!w->parentWidget()) TrimHeapSoon();
  }
  destroying_ = false;
  OnFinalMessage(old);
}

void Window::SetWidget(QWidget* widget) { widget_ = widget; }

std::intptr_t Window::HandleMessage(Message& msg) {
  if (msg.id == WM_CLOSE) {
    Destroy();
    return 0;
  }
  return 0;
}

bool IsWindow(Handle handle) {
  if (handle == 0) return false;
  std::lock_guard<std::mutex> lock(g_tableMutex);
  return g_table.count(handle) != 0;
}

Window* FromHandle(Handle handle) {
  std::lock_guard<std::mutex> lock(g_tableMutex);
  auto it = g_table.find(handle);
  return it == g_table.end() ? nullptr : it->second;
}

QWidget* WidgetFromHandle(Handle handle) {
  Window* w = FromHandle(handle);
  return w ? w->widget() : nullptr;
}

namespace {

// One watch: an event filter that is a child of the widget, so it goes with the widget.
class NativeWindowWatch : public QObject {
 public:
  NativeWindowWatch(QWidget* widget, std::function<void(std::uintptr_t)> changed)
      : QObject(widget), widget_(widget), changed_(std::move(changed)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::WinIdChange && widget_->internalWinId())
      changed_(static_cast<std::uintptr_t>(widget_->internalWinId()));
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* widget_;
  std::function<void(std::uintptr_t)> changed_;
};

std::map<int, QPointer<NativeWindowWatch>> g_nativeWatches;  // GUI thread only
int g_nextNativeWatch = 0;

}  // namespace

std::uintptr_t NativeWindowId(Handle handle) {
  QWidget* widget = WidgetFromHandle(handle);
  return widget ? static_cast<std::uintptr_t>(widget->winId()) : 0;
}

int WatchNativeWindow(Handle handle, std::function<void(std::uintptr_t nativeId)> changed) {
  QWidget* widget = WidgetFromHandle(handle);
  if (!widget) return 0;
  for (auto it = g_nativeWatches.begin(); it != g_nativeWatches.end();)  // watches whose widget went
    it = it->second ? std::next(it) : g_nativeWatches.erase(it);
  const int id = ++g_nextNativeWatch;
  g_nativeWatches[id] = new NativeWindowWatch(widget, std::move(changed));
  return id;
}

void StopWatchingNativeWindow(int watch) {
  auto it = g_nativeWatches.find(watch);
  if (it == g_nativeWatches.end()) return;
  delete it->second.data();
  g_nativeWatches.erase(it);
}

bool PostMessage(Handle handle, unsigned id, std::uintptr_t wParam, std::intptr_t lParam,
                 std::unique_ptr<Payload> payload) {
  if (!IsWindow(handle)) return false;  // payload freed here
  Message msg;
  msg.id = id;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.payload = std::move(payload);
  Dispatcher* dispatcher = GetDispatcher();
  {
    std::lock_guard<std::mutex> lock(g_postMutex);
    g_posted.push_back(PostedMessage{handle, std::move(msg)});
    ++g_pendingPosts;
  }
  QCoreApplication::postEvent(dispatcher, NewWakeEvent());
  return true;
}

std::intptr_t SendMessage(Handle handle, unsigned id, std::uintptr_t wParam, std::intptr_t lParam,
                          std::unique_ptr<Payload> payload) {
  Window* w = FromHandle(handle);
  if (!w) return 0;
  Message msg;
  msg.id = id;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.payload = std::move(payload);
  return w->HandleMessage(msg);
}

bool SetTimer(Handle handle, unsigned id, unsigned periodMs) {
  if (!IsWindow(handle)) return false;
  TimerKey key{handle, id};
  QTimer*& timer = g_timers[key];
  if (!timer) {
    timer = new QTimer(GetDispatcher());
    QObject::connect(timer, &QTimer::timeout, [handle, id] { SendMessage(handle, WM_TIMER, id); });
  }
  timer->start(static_cast<int>(periodMs));
  return true;
}

bool KillTimer(Handle handle, unsigned id) {
  auto it = g_timers.find(TimerKey{handle, id});
  if (it == g_timers.end()) return false;
  it->second->stop();
  it->second->deleteLater();
  g_timers.erase(it);
  return true;
}

bool HasTimer(Handle handle, unsigned id) { return g_timers.count(TimerKey{handle, id}) != 0; }

int RunModalLoop(Handle handle) {
  if (!IsWindow(handle)) return 0;
  ModalState state;
  QEventLoop loop;
  state.loop = &loop;
  ModalState* previous = nullptr;
  auto it = g_modal.find(handle);
  if (it != g_modal.end()) previous = it->second;
  g_modal[handle] = &state;
  g_modalStack.push_back(handle);
  NotifyModalLoopListeners();
  if (!state.ended) loop.exec(QEventLoop::AllEvents);
  if (previous) g_modal[handle] = previous;
  else g_modal.erase(handle);
  auto mine = std::find(g_modalStack.rbegin(), g_modalStack.rend(), handle);
  if (mine != g_modalStack.rend()) g_modalStack.erase(std::next(mine).base());
  NotifyModalLoopListeners();
  return state.code;
}

void EndModalLoop(Handle handle, int code) {
  auto it = g_modal.find(handle);
  if (it == g_modal.end()) return;
  it->second->code = code;
  it->second->ended = true;
  if (it->second->loop) it->second->loop->exit(code);
}

bool InModalLoop(Handle handle) { return g_modal.count(handle) != 0; }

Handle InnermostModalWindow() { return g_modalStack.empty() ? 0 : g_modalStack.back(); }

int AddModalLoopListener(std::function<void()> f) {
  int id = g_nextModalListener++;
  g_modalListeners[id] = std::move(f);
  return id;
}

void RemoveModalLoopListener(int id) { g_modalListeners.erase(id); }

void EndAllModalLoops(int code) {
  for (auto& [handle, state] : g_modal) {
    state->code = code;
    state->ended = true;
    if (state->loop) state->loop->exit(code);
  }
}

void ProcessPostedMessages() {
  // Messages posted by handlers during a round are delivered in the next one.
  for (int round = 0; round < 64 && g_pendingPosts.load() > 0; ++round)
    QCoreApplication::sendPostedEvents(GetDispatcher(), kPostedMessageEvent);
}

size_t LiveWindowCount() {
  std::lock_guard<std::mutex> lock(g_tableMutex);
  return g_table.size();
}

}  // namespace kit
