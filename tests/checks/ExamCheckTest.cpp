// The check runner with stand-in probes (and the camera registry over a fixture tree), and the
// check window driven by the runner's notices and by clicks.
#include <gtest/gtest.h>

#include <QTimer>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "checks/CExamCheckController.h"
#include "checks/CExamCheckUI.h"
#include "checks/CameraDeviceRegistry.h"
#include "checks/CheckItems.h"
#include "common/Strings.h"
#include "platform/kit/Window.h"
#include "support/TestSupport.h"
#include "support/kit/SkinTestDriver.h"
#include "ui/WindowIds.h"

namespace fs = std::filesystem;
using namespace checks;

namespace {

// Answers from fields; records which probes ran (and which camera indices were opened).
struct FakeProbes : CheckProbes {
  // The defaults make every item pass, so a test changes just the field for the failure it wants.
  // The exception is a test that sets cameraRoot, after which the cameras and virtualCameras
  // fields are no longer read.
  bool network = true, clock = true, vm = false, hook = true, remote = false;
  int monitors = 1;
  ProbeVerdict conflict{kCheckPassed, L"未检测到冲突软件运行"};
  ProbeVerdict files{kCheckPassed, L"正常"};
  std::string cameraRoot;  // fixture tree for the registry
  std::map<int, std::string> cameras{{0, "Integrated Camera"}};
  std::vector<std::string> virtualCameras;
  // Indices that CanOpenCamera accepts. They are compared with the index the runner passes, not
  // with a position in the camera list.
  std::vector<int> openable{0};
  // A probe that blocks until released (to abandon a run in the middle).
  std::string blockAt;
  // Guards ran, opened, blocked and release, because the runner calls the probes from its worker
  // thread while the test thread looks on.
  std::mutex mutex;
  std::condition_variable released;
  // A two-way handshake: the probe sets blocked to say it has arrived, and the test sets release
  // to let it go on.
  bool release = false, blocked = false;

  std::vector<std::string> ran;
  std::vector<int> opened;
  CameraDeviceRegistry registry;

  // Logs the call first and then blocks if this is the chosen probe, so a blocked probe already
  // counts as run. An empty blockAt matches no probe name. wait_for gives up the mutex while it
  // sleeps, which lets the test read blocked and set release; after ten seconds it returns anyway,
  // so a test that fails early does not leave the worker waiting forever.
  void Ran(const std::string& name) {
    std::unique_lock<std::mutex> lock(mutex);
    ran.push_back(name);
    if (name != blockAt) return;
    blocked = true;
    released.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
  }
  // The comma operator records the call and then yields the canned answer. The atomic flag is
  // ignored here and in the other probes that take one, so a blocked probe ends by release or
  // timeout and not by that flag.
  bool NetworkAvailable(const std::atomic<bool>&) override { return Ran("network"), network; }
  bool ClockInSync(const std::atomic<bool>&) override { return Ran("clock"), clock; }
  ProbeVerdict ConflictingSoftware() override { return Ran("conflict"), conflict; }
  ProbeVerdict ClientFiles() override { return Ran("files"), files; }
  bool VirtualMachine() override { return Ran("vm"), vm; }
  bool KeyboardLockHolds(const std::atomic<bool>&) override { return Ran("keyboard"), hook; }
  bool RefreshCameras() override {
    Ran("cameras");
    // Without a fixture tree the refresh counts as successful and the registry is left untouched.
    return cameraRoot.empty() || registry.Refresh(cameraRoot);
  }
  std::vector<std::string> VirtualCameras() override {
    return cameraRoot.empty() ? virtualCameras : registry.VirtualCameras();
  }
  std::map<int, std::string> Cameras() override { return cameraRoot.empty() ? cameras : registry.Cameras(); }
  // Records the index in opened and does not call Ran, so opening a camera leaves no name in ran
  // and blockAt cannot stop here.
  bool CanOpenCamera(int index, const std::atomic<bool>&) override {
    std::lock_guard<std::mutex> lock(mutex);
    opened.push_back(index);
    return std::find(openable.begin(), openable.end(), index) != openable.end();
  }
  bool MultipleMonitors(const std::atomic<bool>&) override { return Ran("monitors"), monitors > 1; }
  bool RemoteSession() override { return Ran("remote"), remote; }
};

// One progress report: finished is the item it is about, next the item that starts now or -1 for
// none, and status 0 for under way, 1 for passed, 2 for failed. The hint is kept as UTF-8 so that
// it can be compared with plain literals and printed.
struct Notice {
  int finished, next, status;
  std::string hint;
  bool operator==(const Notice&) const = default;
};
// GoogleTest finds this operator when a comparison fails and prints the fields instead of raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Notice& n) {
  return os << "{" << n.finished << "," << n.next << "," << n.status << "," << n.hint << "}";
}

// Records the runner's reports (worker thread).
struct Recorder final : CExamCheckControllerDelegate {
  std::mutex mutex;
  std::vector<Notice> notices;
  std::vector<std::string> order;  // "lock", "progress i", "finish"
  std::optional<bool> finished;
  // Atomic because RunToEnd polls it without the mutex. OnCheckFinished sets it last, so whoever
  // sees true also finds finished and order already written.
  std::atomic<bool> done{false};
  void LockShortcutKeys() override {
    std::lock_guard<std::mutex> lock(mutex);
    order.push_back("lock");
  }
  void OnCheckProgress(int f, int n, int s, const std::wstring& hint) override {
    std::lock_guard<std::mutex> lock(mutex);
    notices.push_back({f, n, s, common::WideToUtf8(hint)});
    order.push_back("progress " + std::to_string(f));
  }
  void OnCheckFinished(bool allPassed) override {
    std::lock_guard<std::mutex> lock(mutex);
    finished = allPassed;
    order.push_back("finish");
    done = true;
  }
};

// One run to its end.
void RunToEnd(FakeProbes& probes, Recorder& recorder) {
  // Stop comes after the final report and before the callers read the recorder and the probes,
  // which they then do without taking the locks. A failed ASSERT here leaves only this helper, not
  // the calling test.
  CExamCheckController controller(probes);
  controller.SetDelegate(&recorder);
  controller.Start();
  ASSERT_TRUE(testsupport::WaitFor([&] { return recorder.done.load(); }, std::chrono::seconds(10)));
  controller.Stop();
}

std::string Hint(int index, bool passed) {
  return common::WideToUtf8(passed ? CheckItems()[index].passedHint : CheckItems()[index].failedHint);
}

}  // namespace

TEST(ExamCheckController, TwelveStepsInOrderWithEveryHint) {
  FakeProbes probes;
  Recorder recorder;
  RunToEnd(probes, recorder);
  // The run opens with a notice that item 0 is under way, with nothing finished yet. After it
  // comes one notice per item: item 0 gives {0, 1, 1, hint}, and the last one, item 9, gives {9,
  // -1, 1, hint} because no item follows.
  std::vector<Notice> expected = {{0, -1, 0, ""}};
  for (int i = 0; i < kCheckItemCount; ++i)
    expected.push_back({i, i + 1 < kCheckItemCount ? i + 1 : -1, 1, Hint(i, true)});
  EXPECT_EQ(recorder.notices, expected);
  EXPECT_EQ(recorder.finished, true);
  // Nine names for ten items: item 7, opening a camera, is recorded in opened instead.
  EXPECT_EQ(probes.ran, (std::vector<std::string>{"network", "clock", "conflict", "files", "vm", "keyboard", "cameras",
                                                  "monitors", "remote"}));
  // The hook is switched on before the keyboard step asks whether it is installed.
  auto lock = std::find(recorder.order.begin(), recorder.order.end(), "lock");
  // The entry directly after "lock" must be the report of item 5, the keyboard step, so no other
  // report may fall between the two.
  EXPECT_EQ(std::next(lock) - recorder.order.begin(),
            std::find(recorder.order.begin(), recorder.order.end(), "progress 5") - recorder.order.begin());
  EXPECT_EQ(recorder.order.back(), "finish");
}

TEST(ExamCheckController, FailuresAndTheirHints) {
  struct Case {
    const char* what;
    std::function<void(FakeProbes&)> setUp;
    std::map<int, std::string> failed;  // item -> hint; every other item passes
    std::vector<std::string> notRun;
  };
  // Each case lists only the items that differ from a full pass. One cause may fail two items:
  // without a network both 0 and 1 fail, and with two monitors 9 fails along with 8 although the
  // remote probe still answers false.
  const std::vector<Case> cases = {
      {"no network: the clock fails without being asked",
       [](FakeProbes& p) { p.network = false; },
       {{0, Hint(0, false)}, {1, "无网络环境,无法检测时间,请检查网络后重试"}},
       {"clock"}},
      {"clock off by more than a minute", [](FakeProbes& p) { p.clock = false; }, {{1, Hint(1, false)}}, {}},
      {"conflicting software as the probe says",
       [](FakeProbes& p) {
         p.conflict = {kCheckFailed, L"检测到正在运行AnyDesk、x11vnc,请退出后重试"};
       },
       {{2, "检测到正在运行AnyDesk、x11vnc,请退出后重试"}},
       {}},
      {"missing client files",
       [](FakeProbes& p) {
         p.files = {kCheckFailed, L"缺失models文件,请检查安装包后重试"};
       },
       {{3, "缺失models文件,请检查安装包后重试"}},
       {}},
      {"virtual machine", [](FakeProbes& p) { p.vm = true; }, {{4, Hint(4, false)}}, {}},
      {"the keyboard lock cannot be held: the run goes on",
       [](FakeProbes& p) { p.hook = false; },
       {{5, Hint(5, false)}},
       {}},
      {"two monitors fail the monitor and the remote-desktop items",
       [](FakeProbes& p) { p.monitors = 2; },
       {{8, Hint(8, false)}, {9, Hint(9, false)}},
       {}},
      {"a remote session fails the remote-desktop item",
       [](FakeProbes& p) { p.remote = true; },
       {{9, Hint(9, false)}},
       {}},
      {"no camera opens", [](FakeProbes& p) { p.openable.clear(); }, {{7, Hint(7, false)}}, {}},
  };
  for (const Case& c : cases) {
    // Fresh probes and a fresh recorder for each case, so no setting or notice carries over to the
    // next.
    FakeProbes probes;
    c.setUp(probes);
    Recorder recorder;
    RunToEnd(probes, recorder);
    // The opening notice plus ten items: a failed item does not cut the run short.
    ASSERT_EQ(recorder.notices.size(), 11u) << c.what;
    for (int i = 0; i < kCheckItemCount; ++i) {
      // Index 0 holds the opening notice, so the report of item i is at i + 1.
      const Notice& n = recorder.notices[static_cast<size_t>(i) + 1];
      auto failed = c.failed.find(i);
      EXPECT_EQ(n.status, failed == c.failed.end() ? 1 : 2) << c.what << " item " << i;
      EXPECT_EQ(n.hint, failed == c.failed.end() ? Hint(i, true) : failed->second) << c.what << " item " << i;
    }
    EXPECT_EQ(recorder.finished, false) << c.what;
    for (const std::string& probe : c.notRun)
      EXPECT_EQ(std::find(probes.ran.begin(), probes.ran.end(), probe), probes.ran.end()) << c.what;
  }
}

TEST(ExamCheckController, SoftwareCameraFailsItemSixRealOneOpensByItsOwnIndex) {
  testsupport::TempDir root;
  // Builds one camera as the registry finds it under a root folder: its sysfs name and device
  // number, an empty file in dev, and a udev record filed under the same number that lists the
  // capture capability. For n = 1 the number is 81:1 and the record is c81:1.
  auto node = [&](int n, const std::string& name) {
    const std::string dir = root.File("sys/class/video4linux/video" + std::to_string(n) + "/");
    fs::create_directories(dir);
    testsupport::WriteFile(dir + "name", name + "\n");
    testsupport::WriteFile(dir + "dev", "81:" + std::to_string(n) + "\n");
    fs::create_directories(root.File("dev"));
    testsupport::WriteFile(root.File("dev/video" + std::to_string(n)), "");
    fs::create_directories(root.File("run/udev/data"));
    testsupport::WriteFile(root.File("run/udev/data/c81:" + std::to_string(n)), "E:ID_V4L_CAPABILITIES=:capture:\n");
  };
  node(0, "OBS Virtual Camera");  // v4l2loopback, named by its user
  node(1, "HD Webcam C525");
  // The tree has a USB device whose product matches the name of video1, while nothing on the USB
  // side matches video0.
  fs::create_directories(root.File("sys/bus/usb/devices/3-2"));
  testsupport::WriteFile(root.File("sys/bus/usb/devices/3-2/product"), "HD Webcam C525\n");
  FakeProbes probes;
  probes.cameraRoot = root.path();
  // Only index 1 opens. A runner that passed the position in a filtered list would ask for 0 and
  // fail item 7.
  probes.openable = {1};
  Recorder recorder;
  RunToEnd(probes, recorder);
  ASSERT_EQ(recorder.notices.size(), 11u);
  // Item 6 is at position 7 after the opening notice. It fails because of the virtual camera, yet
  // names item 7 as next, which then passes with the real one.
  EXPECT_EQ(recorder.notices[7], (Notice{6, 7, 2, Hint(6, false)}));
  EXPECT_EQ(recorder.notices[8], (Notice{7, 8, 1, Hint(7, true)}));
  EXPECT_EQ(probes.opened, std::vector<int>{1});  // the loopback's index 0 is never opened
}

TEST(ExamCheckController, AbandonedRunStopsBeforeItsNextStepAndNeverFinishes) {
  FakeProbes probes;
  // The virtual machine probe is item 4, so items 0 to 3 have reported by the time the run blocks.
  probes.blockAt = "vm";
  Recorder recorder;
  // Declared after the probes and the recorder, so it is destroyed before the objects it refers
  // to.
  CExamCheckController controller(probes);
  controller.SetDelegate(&recorder);
  controller.Start();
  // Abandoning the run earlier could catch it between two steps, and the counts below would then
  // vary.
  ASSERT_TRUE(testsupport::WaitFor([&] {
    std::lock_guard<std::mutex> lock(probes.mutex);
    return probes.blocked;
  }));
  controller.StopRunning();  // the close button: never waits
  // Running turns false at once, although the worker is still inside the blocked probe; Busy stays
  // true until it has left.
  EXPECT_FALSE(controller.Running());
  {
    // Set under the mutex so that the probe cannot check the flag, miss the change and then sleep
    // through the notification.
    std::lock_guard<std::mutex> lock(probes.mutex);
    probes.release = true;
  }
  probes.released.notify_all();
  // Once the controller is no longer busy no further report can arrive, so the counts below are
  // final.
  ASSERT_TRUE(testsupport::WaitFor([&] { return !controller.Busy(); }));
  std::lock_guard<std::mutex> lock(recorder.mutex);
  ASSERT_EQ(recorder.notices.size(), 5u);  // first notice + items 0..3
  EXPECT_EQ(recorder.notices.back().finished, 3);
  EXPECT_FALSE(recorder.finished.has_value());
  EXPECT_EQ(probes.ran.back(), "vm");  // nothing after the step under way
}

// ---- the window ----

namespace {

// Acts as both parent window and delegate of the check window and writes everything into one list,
// so the tests can compare the order of calls as well as the calls.
struct WindowOwner final : kit::Window, CExamCheckUIDelegate {
  std::vector<std::string> calls;
  std::intptr_t HandleMessage(kit::Message& msg) override {
    if (msg.id == ui::WM_WINDOW_DESTROYED) calls.push_back("destroyed");
    return 0;
  }
  void OnExamCheckClosed(bool proceed) override { calls.push_back(proceed ? "closed(proceed)" : "closed(leave)"); }
  void StartExamCheck(bool start) override { calls.push_back(start ? "start" : "stop"); }
};

// Null when the list is absent or the index is past its end. Bar, Text and Image use the result
// directly, so they need an index of an existing row.
kit::Control* Row(CExamCheckUI& w, int index) {
  auto* list = w.Find<kit::List>(L"check_list");
  return list && index < list->GetCount() ? list->GetItemAt(index) : nullptr;
}
int Bar(CExamCheckUI& w, int index) {
  auto* bar = dynamic_cast<kit::Progress*>(Row(w, index)->FindControl(L"check_progress"));
  // -1 is no bar position, so a row without a progress control fails a comparison instead of
  // passing for an empty bar.
  return bar ? bar->GetValue() : -1;
}
std::wstring Text(CExamCheckUI& w, int index, const wchar_t* control) {
  return Row(w, index)->FindControl(control)->GetText();
}
std::wstring Image(CExamCheckUI& w, int index, const wchar_t* control) {
  return Row(w, index)->FindControl(control)->GetBkImage();
}
void Progress(CExamCheckUI& w, int finished, int next, int status, const std::wstring& hint = L"") {
  // Posts the notice with its payload and then drains the queue, so the window has handled it when
  // this returns and the caller can check the controls at once.
  kit::PostMessage(w.handle(), WM_EXAM_CHECK_PROGRESS, 0, 0,
                   kit::MakePayload(CheckProgressNotice{finished, next, status, hint}));
  kit::ProcessPostedMessages();
}

}  // namespace

TEST(ExamCheckUI, ListAnimationOutcomesAndRetry) {
  WindowOwner owner;
  owner.Create();
  CExamCheckUI window(&owner);
  ASSERT_NE(window.Create(owner.handle()), 0u);
  // The start request does not have to arrive within Create, so the test waits for the first call.
  ASSERT_TRUE(testsupport::WaitFor([&] { return !owner.calls.empty(); }));
  EXPECT_EQ(owner.calls, std::vector<std::string>{"start"});  // "windowinit" starts the runner
  ASSERT_EQ(window.Find<kit::List>(L"check_list")->GetCount(), kCheckItemCount);
  for (int i = 0; i < kCheckItemCount; ++i) {
    EXPECT_EQ(Text(window, i, L"check_name_label"), CheckItems()[i].name);
    EXPECT_EQ(Image(window, i, L"icon_label"), CheckItems()[i].icon);
    EXPECT_EQ(Bar(window, i), 0);
  }
  EXPECT_FALSE(window.FindControl(L"againCheckBtn")->IsVisible());

  // Item 0 under way: the bar climbs to 80 in steps of ten and waits there.
  Progress(window, 0, -1, 0);
  // Each row animates on its own timer, whose id is kCheckTimerBase plus the item index.
  EXPECT_TRUE(kit::HasTimer(window.handle(), kCheckTimerBase + 0));
  std::vector<int> seen;
  ASSERT_TRUE(testsupport::WaitFor(
      [&] {
        // The condition also samples the bar: it keeps each new value, and the sorted check below
        // then proves that the bar never moved backwards. The wait ends when the row's timer is
        // gone.
        if (seen.empty() || seen.back() != Bar(window, 0)) seen.push_back(Bar(window, 0));
        return !kit::HasTimer(window.handle(), kCheckTimerBase + 0);
      },
      std::chrono::seconds(5)));
  EXPECT_EQ(Bar(window, 0), 80);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

  // The outcome: 100, the hint (and tooltip), the tick; item 1 starts.
  Progress(window, 0, 1, 1, L"有网络接入");
  EXPECT_EQ(Bar(window, 0), 100);
  EXPECT_EQ(Text(window, 0, L"hint_label"), L"有网络接入");
  EXPECT_EQ(Row(window, 0)->FindControl(L"hint_label")->GetToolTip(), L"有网络接入");
  EXPECT_EQ(Image(window, 0, L"result_label"), L"checkImage/success.png");
  // One notice does both: it ends the timer of the finished item and starts that of the next.
  EXPECT_TRUE(kit::HasTimer(window.handle(), kCheckTimerBase + 1));
  EXPECT_FALSE(kit::HasTimer(window.handle(), kCheckTimerBase + 0));
  // A quick outcome while the bar is low: 100 at once; a stale timer never pulls it back.
  Progress(window, 1, 2, 2, L"系统检测到您的电脑日期与实际时间不符,请调整后重试");
  EXPECT_EQ(Bar(window, 1), 100);
  EXPECT_EQ(Image(window, 1, L"result_label"), L"checkImage/failure.png");
  // The timer message is sent by hand to stand for one that was already due when the outcome came
  // in.
  kit::SendMessage(window.handle(), kit::WM_TIMER, kCheckTimerBase + 1);
  EXPECT_EQ(Bar(window, 1), 100);
  kit::SendMessage(window.handle(), kit::WM_TIMER, kCheckTimerBase + 42);  // no such item: ignored

  // A failed run: "重新启动" appears; it resets every item and starts again.
  kit::PostMessage(window.handle(), WM_EXAM_CHECK_FINISHED, 0);
  kit::ProcessPostedMessages();
  EXPECT_TRUE(window.FindControl(L"againCheckBtn")->IsVisible());
  // A failed finish only offers the button; the last call is still the first "start", so no retry
  // has begun by itself.
  EXPECT_EQ(owner.calls.back(), "start");
  ASSERT_TRUE(kit::SimulateClick(window, L"againCheckBtn"));
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"start", "start"}));
  for (int i = 0; i < kCheckItemCount; ++i) {
    EXPECT_EQ(Bar(window, i), 0) << i;
    EXPECT_EQ(Text(window, i, L"hint_label"), L"") << i;
    EXPECT_EQ(Image(window, i, L"result_label"), L"") << i;
    // The notice for item 1 named item 2 as next, so an animation can still be under way when the
    // button is clicked. A timer left over would move a bar that was just reset.
    EXPECT_FALSE(kit::HasTimer(window.handle(), kCheckTimerBase + static_cast<unsigned>(i))) << i;
  }
  EXPECT_TRUE(window.FindControl(L"againCheckBtn")->IsVisible());  // it stays

  // All passed: the coordinator is told to proceed.
  kit::PostMessage(window.handle(), WM_EXAM_CHECK_FINISHED, 1);
  // The value posted with the finished message is the verdict: 1 here closes with proceed, while
  // the 0 above kept the window open for a retry.
  kit::ProcessPostedMessages();
  EXPECT_EQ(owner.calls.back(), "closed(proceed)");

  // The close button: the run is abandoned first, then the window leaves.
  owner.calls.clear();
  ASSERT_TRUE(kit::SimulateClick(window, L"checkCloseBtn"));
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"stop", "closed(leave)"}));
}
