/*
 * Checks the base of the window kit: handles, sent and posted messages, timers, modal loops and
 * ownership. RecordingWindow logs what reaches it, and Record counts its live instances, so a test
 * sees both that a payload arrived and that it was freed. The counter is shared by the whole
 * process: a Record leaked in one test would upset later checks for zero. SendMessage gives the
 * handler's result directly, while a posted message waits for ProcessPostedMessages or a turn of
 * the event loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/kit/Dialog.h"
#include "platform/kit/Window.h"
#include "support/TestSupport.h"

using namespace kit;

namespace {

// Atomic because the worker thread test makes payloads on one thread while they are delivered and
// freed on another.
std::atomic<int> g_liveRecords{0};
struct Record {
  Record() { ++g_liveRecords; }
  // Copies and moves count as births too, since the destructor also runs for moved-from objects;
  // otherwise the balance would drop below zero.
  Record(const Record& o) : value(o.value) { ++g_liveRecords; }
  Record(Record&& o) noexcept : value(o.value) { ++g_liveRecords; }
  ~Record() { --g_liveRecords; }
  int value = 0;
};

class RecordingWindow : public Window {
 public:
  std::vector<unsigned> ids;
  std::vector<int> payloadValues;
  std::vector<Handle> finals;
  int destroyCount = 0;
  std::intptr_t HandleMessage(Message& msg) override {
    ids.push_back(msg.id);
    if (msg.id == WM_DESTROY) ++destroyCount;
    if (auto* r = msg.Get<Record>()) payloadValues.push_back(r->value);
    // The extra 42 lets a test tell a handled WM_USER from the 0 that SendMessage gives for a dead
    // handle.
    return Window::HandleMessage(msg) + (msg.id == WM_USER ? 42 : 0);
  }
  void OnFinalMessage(Handle h) override { finals.push_back(h); }
};

// The local record dies on return, so one undelivered message leaves exactly one live Record.
std::unique_ptr<Payload> RecordPayload(int v) {
  Record r;
  r.value = v;
  return MakePayload(r);
}

}  // namespace

TEST(KitCore, HandlesAndLiveTable) {
  RecordingWindow w;
  EXPECT_FALSE(IsWindow(0));
  Handle h = w.Create();
  EXPECT_NE(h, 0u);
  EXPECT_EQ(w.Create(), h);
  EXPECT_TRUE(IsWindow(h));
  EXPECT_EQ(FromHandle(h), &w);
  EXPECT_EQ(SendMessage(h, WM_USER), 42);
  w.Destroy();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(FromHandle(h), nullptr);
  EXPECT_EQ(w.destroyCount, 1);
  ASSERT_EQ(w.finals.size(), 1u);
  EXPECT_EQ(w.finals[0], h);
  w.Destroy();  // twice is harmless
  EXPECT_EQ(w.destroyCount, 1);
  EXPECT_EQ(SendMessage(h, WM_USER), 0);
}

TEST(KitCore, PayloadsAreFreedDeliveredOrNot) {
  ASSERT_EQ(g_liveRecords.load(), 0);
  {
    RecordingWindow alive;
    Handle h = alive.Create();
    EXPECT_TRUE(PostMessage(h, WM_USER + 1, 0, 0, RecordPayload(7)));
    ProcessPostedMessages();
    ASSERT_EQ(alive.payloadValues.size(), 1u);
    EXPECT_EQ(alive.payloadValues[0], 7);
    EXPECT_EQ(g_liveRecords.load(), 0);
  }
  // Posted to a handle that is already dead: refused and freed at once.
  EXPECT_FALSE(PostMessage(12345, WM_USER, 0, 0, RecordPayload(1)));
  EXPECT_EQ(g_liveRecords.load(), 0);
  // Posted while alive, target gone before delivery: dropped and freed on delivery.
  auto* w = new RecordingWindow;
  Handle h = w->Create();
  EXPECT_TRUE(PostMessage(h, WM_USER, 0, 0, RecordPayload(2)));
  // The queue still holds the payload here; deleting the window below must not leave it there for
  // good.
  EXPECT_EQ(g_liveRecords.load(), 1);
  delete w;
  ProcessPostedMessages();
  EXPECT_EQ(g_liveRecords.load(), 0);
}

TEST(KitCore, PostFromWorkerThreadsArrivesOnGuiThreadInOrder) {
  RecordingWindow w;
  Handle h = w.Create();
  std::thread worker([h] {
    for (int i = 0; i < 100; ++i) PostMessage(h, WM_USER + 2, 0, 0, RecordPayload(i));
  });
  // Joining blocks this thread, so all 100 messages are queued before the wait below lets the
  // event loop deliver them.
  worker.join();
  ASSERT_TRUE(testsupport::WaitFor([&] { return w.payloadValues.size() == 100; }));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(w.payloadValues[i], i);
  EXPECT_EQ(g_liveRecords.load(), 0);
}

TEST(KitCore, TimersByIdEndWithTheWindow) {
  auto w = std::make_unique<RecordingWindow>();
  Handle h = w->Create();
  EXPECT_TRUE(SetTimer(h, 2000, 5));
  EXPECT_TRUE(HasTimer(h, 2000));
  ASSERT_TRUE(testsupport::WaitFor([&] { return std::count(w->ids.begin(), w->ids.end(), unsigned(WM_TIMER)) >= 3; }));
  EXPECT_TRUE(KillTimer(h, 2000));
  EXPECT_FALSE(KillTimer(h, 2000));
  SetTimer(h, 7, 5);
  w->Destroy();
  EXPECT_FALSE(HasTimer(h, 7));
  EXPECT_FALSE(SetTimer(h, 7, 5));
}

TEST(KitCore, ModalLoopEndsWithCodeOrDestruction) {
  RecordingWindow w;
  Handle h = w.Create();
  // RunModalLoop blocks, so whatever ends the loop is queued beforehand and runs inside it.
  QTimer::singleShot(0, [h] {
    EXPECT_TRUE(InModalLoop(h));
    EndModalLoop(h, 3);
  });
  EXPECT_EQ(RunModalLoop(h), 3);
  EXPECT_FALSE(InModalLoop(h));

  QTimer::singleShot(0, [&w] { w.Destroy(); });
  EXPECT_EQ(RunModalLoop(h), 0);
}

TEST(KitCore, EndAllModalLoopsEndsNestedLoops) {
  RecordingWindow outer, inner;
  Handle o = outer.Create(), i = inner.Create();
  int innerCode = 0;
  QTimer::singleShot(0, [&] {
    // Queued before the inner loop starts, so it fires when both loops are running, one nested in
    // the other.
    QTimer::singleShot(0, [] { EndAllModalLoops(-1); });
    innerCode = RunModalLoop(i);
  });
  EXPECT_EQ(RunModalLoop(o), -1);
  EXPECT_EQ(innerCode, -1);
  EXPECT_FALSE(InModalLoop(o));
  EXPECT_FALSE(InModalLoop(i));
}

namespace {
class TestDialog : public Dialog {
 public:
  bool inited = false, destroyed = false;
  void OnInitDialog() override {
    inited = true;
    // Posted, not sent: the close is handled after initialisation has returned.
    PostMessage(handle(), WM_CLOSE);
  }
  void OnDestroy() override { destroyed = true; }
};
}  // namespace

TEST(KitCore, DialogRunsUntilClosed) {
  TestDialog d;
  EXPECT_EQ(d.DoModal(), IDCANCEL);
  EXPECT_TRUE(d.inited);
  EXPECT_TRUE(d.destroyed);
  EXPECT_FALSE(d.IsAlive());
}

namespace {
class OwnedWindow : public RecordingWindow {
 public:
  explicit OwnedWindow(Handle owner) : owner_(owner) {}
  Handle Owner() const override { return owner_; }

 private:
  Handle owner_;
};
}  // namespace

TEST(KitCore, DestroyingAnOwnerDestroysWhatItOwnsFirst) {
  RecordingWindow owner;
  Handle o = owner.Create();
  OwnedWindow owned(o), grandchild(0), other(0);
  Handle a = owned.Create();
  // Builds a chain of two levels, owner to owned to deeper, so destruction has to go further than
  // the direct children.
  OwnedWindow deeper(a);
  deeper.Create();
  other.Create();
  // A modal loop on the owned window ends with its owner.
  QTimer::singleShot(0, [&] { owner.Destroy(); });
  EXPECT_EQ(RunModalLoop(a), 0);
  EXPECT_FALSE(owned.IsAlive());
  EXPECT_FALSE(deeper.IsAlive());
  EXPECT_TRUE(other.IsAlive());
  ASSERT_EQ(owned.finals.size(), 1u);
  EXPECT_EQ(owner.destroyCount, 1);
}
