#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QTimer>
#include <map>
#include <thread>
#include <vector>

#include "common/Time.h"
#include "coordinator/CTavroWebExamSystemDlg.h"
#include "coordinator/MessageList.h"
#include "coordinator/StartFlow.h"
#include "common/Strings.h"
#include "support/FakeCoordinatorServices.h"
#include "support/FakeIMLogin.h"
#include "support/FakeImClients.h"
#include "support/kit/ModalGuard.h"
#include "support/TestSupport.h"

using namespace ui;

namespace {

// What a stand-in window received: the message with both values and whether a record came along.
struct Received {
  unsigned id = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
  bool payload = false;
  bool operator==(const Received&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Received& r) {
  return os << "{0x" << std::hex << r.id << std::dec << "," << r.wParam << "," << r.lParam << ","
            << (r.payload ? "record" : "-") << "}";
}

struct Journal {
  std::map<int, int> made;                // id -> how many were made
  std::map<int, kit::Handle> parents;     // id -> parent handle at the last creation
  std::map<int, std::wstring> userNames;  // id -> current user's name handed to the maker
  std::map<int, std::vector<Received>> messages;
  std::map<int, int> closeCodes;
  std::map<int, bool> ranModal;  // id -> was in a modal loop when made
};

// A stand-in window: remembers the messages it got, closes on WM_CLOSE with the code in wParam and
// reports its end to the coordinator like every real window.
class TestWindow : public kit::Window {
 public:
  TestWindow(int id, kit::Handle notify, std::intptr_t key, Journal& journal)
      : id_(id), notify_(notify), key_(key), journal_(journal) {}
  std::intptr_t HandleMessage(kit::Message& msg) override {
    if (msg.id != kit::WM_DESTROY)
      journal_.messages[id_].push_back(Received{msg.id, msg.wParam, msg.lParam, msg.payload != nullptr});
    if (msg.id == kit::WM_CLOSE) journal_.closeCodes[id_] = static_cast<int>(msg.wParam);
    return kit::Window::HandleMessage(msg);
  }

 protected:
  void OnFinalMessage(kit::Handle) override {
    // Exam browser windows report as 1004 whichever id opened them.
    int reported = id_ == IDW_EXAM_BROWSER_URL ? IDW_EXAM_BROWSER : id_;
    kit::PostMessage(notify_, WM_WINDOW_DESTROYED, reported, key_);
  }

 private:
  int id_;
  kit::Handle notify_;
  std::intptr_t key_;
  Journal& journal_;
};

struct Fixture {
  Journal journal;
  WindowFactory factory;
  testsupport::FakeCoordinatorServices fake;
  testsupport::FakeImClients imClients;
  im::CEasemobController easemob{imClients, common::NowMillis};
  testsupport::FakeIMLogin imLogin;
  login::CLoginUIController login{net::CServicesApi::Instance(), imLogin};

  Fixture() {
    for (int id = IDW_LOGIN; id <= IDW_EXAM_CHECK; ++id) {
      factory.Register(id, [this](const WindowRequest& r) {
        const auto* verify = r.message->Get<VerifyWindowRecord>();
        auto w = std::make_unique<TestWindow>(r.id, r.notify, verify ? verify->key : 0, journal);
        w->Create();
        journal.made[r.id]++;
        journal.parents[r.id] = r.parent;
        journal.userNames[r.id] = r.candidateName;
        journal.ranModal[r.id] = false;
        return w;
      });
    }
  }
  std::unique_ptr<CTavroWebExamSystemDlg> Make() {
    return std::make_unique<CTavroWebExamSystemDlg>(factory, fake.Services(), Controllers{imClients, easemob, login});
  }
};

void Post(CTavroWebExamSystemDlg& dlg, unsigned id, std::uintptr_t w = 0, std::intptr_t l = 0,
          std::unique_ptr<kit::Payload> p = nullptr) {
  kit::PostMessage(dlg.handle(), id, w, l, std::move(p));
  kit::ProcessPostedMessages();
}

using Calls = std::vector<std::string>;

}  // namespace

TEST(Coordinator, StartSequenceUpToTheStartWindow) {
  Fixture f;
  auto dlg = f.Make();
  testsupport::ModalGuard guard;
  const auto lockCalls = {"InitInputMethods", "RestoreInputMethods", "ShowHideTaskBar", "WatchTaskManager"};
  QTimer::singleShot(0, [&] {
    kit::ProcessPostedMessages();
    // No newer version: input methods first, then the input-method check window.
    EXPECT_EQ(f.fake.CallsOf(lockCalls), Calls{"InitInputMethods()"});
    ASSERT_NE(dlg->HandleOf(IDW_INPUT_CHECK), 0u);
    EXPECT_EQ(f.journal.parents[IDW_INPUT_CHECK], dlg->handle());

    dlg->flows().start.OnInputCheckFinished(true);
    kit::ProcessPostedMessages();
    kit::ProcessPostedMessages();
    EXPECT_NE(dlg->HandleOf(IDW_FILE_CHECK), 0u);
    EXPECT_EQ(f.journal.closeCodes[IDW_INPUT_CHECK], 1);
    EXPECT_EQ(dlg->WindowOf(IDW_INPUT_CHECK), nullptr);  // deleted on its WM_WINDOW_DESTROYED

    dlg->flows().start.OnFileCheckFinished(0);
    kit::ProcessPostedMessages();
    kit::ProcessPostedMessages();
    EXPECT_EQ(dlg->unit().unitName, L"测试学校");
    EXPECT_TRUE(dlg->DesktopLocked());
    EXPECT_NE(dlg->HandleOf(IDW_START), 0u);
    EXPECT_EQ(f.journal.closeCodes[IDW_FILE_CHECK], 1);
    EXPECT_EQ(f.fake.CallsOf(lockCalls).back(), "ShowHideTaskBar(1)");

    // Timer 2000 runs the task-manager watch while locked.
    kit::SendMessage(dlg->handle(), kit::WM_TIMER, kLockTimerId);
    EXPECT_EQ(f.fake.CallsOf(lockCalls).back(), "WatchTaskManager()");
    Post(*dlg, WM_EXIT_REQUEST);
  });
  dlg->DoModal();
  EXPECT_FALSE(guard.Fired());
  // The exit procedure closed the start window, unlocked and restored the input methods.
  EXPECT_EQ(f.journal.closeCodes[IDW_START], 1);
  Calls calls = f.fake.CallsOf(lockCalls);
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(Calls(calls.end() - 2, calls.end()), (Calls{"ShowHideTaskBar(0)", "RestoreInputMethods()"}));
  EXPECT_TRUE(f.fake.CallsOf({"ShowPrompt"}).empty());
  EXPECT_EQ(dlg->ExitStatus(), 0);  // the start got there: the candidate's exit is a normal end
  // The start window asked for the unit's address with the unit id from the store.
  EXPECT_EQ(f.fake.CallsOf({"RequestUnitLoginUrl"}), Calls{});  // the stand-in never reports ready
  dlg->flows().start.OnStartWindowReady();
  EXPECT_EQ(f.fake.CallsOf({"RequestUnitLoginUrl"}), Calls{"RequestUnitLoginUrl(42)"});
}

TEST(Coordinator, LocalStoreFailurePromptsThenExits) {
  Fixture f;
  f.fake.unitLoads = false;
  auto dlg = f.Make();
  testsupport::ModalGuard guard;
  QTimer::singleShot(0, [&] { Post(*dlg, WM_FILE_CHECK_DONE, 0, 0); });
  dlg->DoModal();
  EXPECT_FALSE(guard.Fired());
  EXPECT_EQ(f.fake.CallsOf({"ShowPrompt"}), Calls{"ShowPrompt(缺失数据库文件！,1)"});
  EXPECT_EQ(f.journal.made.count(IDW_START), 0u);
  EXPECT_EQ(dlg->ExitStatus(), 1);
}

// A session the lock-down cannot lock (Wayland): one prompt, then the exit procedure with a
// failing exit status, before any check window, any input-method change or the desktop lock; with
// the environment check on as well as off.
TEST(Coordinator, UnlockableSessionPromptsAndEndsBeforeAnyCheck) {
  for (bool environmentCheck : {false, true}) {
    SCOPED_TRACE(environmentCheck ? "environment check on" : "environment check off");
    Fixture f;
    f.fake.sessionLockable = false;
    f.fake.environmentCheck = environmentCheck;
    auto dlg = f.Make();
    testsupport::ModalGuard guard;
    dlg->DoModal();
    EXPECT_FALSE(guard.Fired());
    EXPECT_EQ(f.fake.CallsOf({"ShowPrompt"}),
              Calls{"ShowPrompt(" + common::WideToUtf8(kUnlockableSessionText) + ",4)"});
    EXPECT_EQ(dlg->ExitStatus(), 1);
    EXPECT_TRUE(f.journal.made.empty());
    EXPECT_EQ(f.fake.CallsOf({"InitInputMethods", "ShowHideTaskBar", "StartRunner", "LoadUnitData"}),
              Calls{"ShowHideTaskBar(0)"});  // the exit procedure's, which changes nothing here
    EXPECT_FALSE(dlg->DesktopLocked());
  }
  // A session that can be locked starts as always, and the coordinator's status stays 0.
  Fixture f;
  auto dlg = f.Make();
  testsupport::ModalGuard guard;
  QTimer::singleShot(0, [&] { Post(*dlg, WM_EXIT_REQUEST); });
  dlg->DoModal();
  EXPECT_EQ(f.fake.CallsOf({"SessionCanBeLocked"}), Calls{"SessionCanBeLocked()"});
  EXPECT_EQ(dlg->ExitStatus(), 0);
}

TEST(Coordinator, FailedFileCheckOrRefusedInputCheckExits) {
  for (auto [msg, lparam] : {std::pair<unsigned, int>{WM_FILE_CHECK_DONE, 2}, {WM_INPUT_CHECK_DONE, 0}}) {
    Fixture f;
    auto dlg = f.Make();
    testsupport::ModalGuard guard;
    QTimer::singleShot(0, [&, msg = msg, lparam = lparam] { Post(*dlg, msg, 0, lparam); });
    dlg->DoModal();  // returns: the exit procedure posted WM_CLOSE
    EXPECT_FALSE(guard.Fired()) << msg;
    EXPECT_EQ(f.journal.made.count(IDW_START), 0u);
    EXPECT_EQ(f.journal.made.count(IDW_FILE_CHECK), 0u);
    EXPECT_EQ(f.fake.CallsOf({"LoadUnitData"}), Calls{});
    EXPECT_EQ(dlg->ExitStatus(), 1) << msg;
  }
}

TEST(Coordinator, SecondLoginRequestOnlyReshows) {
  Fixture f;
  auto dlg = f.Make();
  dlg->Create();
  Post(*dlg, WM_OPEN_WINDOW, IDW_LOGIN);
  Post(*dlg, WM_OPEN_WINDOW, IDW_LOGIN);
  kit::ProcessPostedMessages();
  EXPECT_EQ(f.journal.made[IDW_LOGIN], 1);
  EXPECT_EQ(f.journal.messages[IDW_LOGIN], (std::vector<Received>{{WM_LOGIN_RESHOW, 0, 0, false}}));
  // Once it is gone a new one is made.
  kit::SendMessage(dlg->HandleOf(IDW_LOGIN), kit::WM_CLOSE);
  kit::ProcessPostedMessages();
  EXPECT_EQ(dlg->WindowOf(IDW_LOGIN), nullptr);
  Post(*dlg, WM_OPEN_WINDOW, IDW_LOGIN);
  EXPECT_EQ(f.journal.made[IDW_LOGIN], 2);
  dlg->Destroy();
}

TEST(Coordinator, DestroyedNoticesForMissingOrModalMembersDoNothing) {
  Fixture f;
  auto dlg = f.Make();
  dlg->Create();
  Post(*dlg, WM_WINDOW_DESTROYED, IDW_FACE_MONITOR);  // member already null
  Post(*dlg, WM_WINDOW_DESTROYED, IDW_CAPTCHA, 9);    // unknown key
  Post(*dlg, WM_WINDOW_DESTROYED, 4711);              // not a window id
  Post(*dlg, WM_OPEN_WINDOW, IDW_START);
  kit::Handle start = dlg->HandleOf(IDW_START);
  Post(*dlg, WM_WINDOW_DESTROYED, IDW_START);  // still alive: the notice is not about it
  EXPECT_EQ(dlg->HandleOf(IDW_START), start);
  EXPECT_NE(dlg->WindowOf(IDW_START), nullptr);
  dlg->Destroy();
}

TEST(Coordinator, ParentRulesAndKeyedVerifyWindows) {
  Fixture f;
  auto dlg = f.Make();
  dlg->Create();
  // Without a browser or face window the face windows fall back as the table says.
  Post(*dlg, WM_OPEN_WINDOW, IDW_LOAD_WAITING);
  EXPECT_EQ(f.journal.parents[IDW_LOAD_WAITING], dlg->handle());
  Post(*dlg, WM_OPEN_WINDOW, IDW_EXAM_BROWSER_URL, 0, kit::MakePayload(std::wstring(L"http://127.0.0.1/")));
  kit::Handle browser = dlg->HandleOf(IDW_EXAM_BROWSER);
  ASSERT_NE(browser, 0u);
  Post(*dlg, WM_OPEN_WINDOW, IDW_FACE_COLLECT);
  kit::Handle face = dlg->HandleOf(IDW_FACE_COLLECT);
  EXPECT_EQ(f.journal.parents[IDW_FACE_COLLECT], browser);
  EXPECT_EQ(f.journal.parents[IDW_TOP], face);  // the top window comes with it
  Post(*dlg, WM_OPEN_WINDOW, IDW_FACE_COLLECT);
  EXPECT_EQ(f.journal.made[IDW_FACE_COLLECT], 1);  // a live window stays
  Post(*dlg, WM_OPEN_WINDOW, IDW_COLLECT_HINT);
  EXPECT_EQ(f.journal.parents[IDW_COLLECT_HINT], face);
  Post(*dlg, WM_OPEN_WINDOW, IDW_FLOAT_BUTTON);
  EXPECT_EQ(f.journal.parents[IDW_FLOAT_BUTTON], browser);

  Post(*dlg, WM_OPEN_WINDOW, IDW_CAPTCHA, 0, kit::MakePayload(VerifyWindowRecord{0, "a", "b", "c"}));
  Post(*dlg, WM_OPEN_WINDOW, IDW_CAPTCHA, 0, kit::MakePayload(VerifyWindowRecord{5, "a", "b", "c"}));
  EXPECT_EQ(dlg->VerifyWindowCount(), 2u);
  Post(*dlg, WM_WINDOW_DESTROYED, IDW_CAPTCHA, 5);
  EXPECT_FALSE(dlg->HasVerifyWindow(5));
  EXPECT_TRUE(dlg->HasVerifyWindow(0));

  // Closing the monitoring windows stops the controllers' workers and posts WM_CLOSE to each
  // monitoring window that exists.
  dlg->CloseMonitoringWindows();
  kit::ProcessPostedMessages();
  kit::ProcessPostedMessages();
  for (int id : {IDW_FACE_COLLECT, IDW_FLOAT_BUTTON, IDW_COLLECT_HINT, IDW_LOAD_WAITING})
    EXPECT_EQ(dlg->WindowOf(id), nullptr) << id;
  EXPECT_NE(dlg->WindowOf(IDW_EXAM_BROWSER), nullptr);
  const Calls stops{"StopFaceWorkers()", "StopLoginWorkers()"};
  EXPECT_EQ(f.fake.CallsOf({"StopFaceWorkers", "StopLoginWorkers"}), stops);
  dlg->Destroy();
}

TEST(Coordinator, ModalWindowsAreDeletedByTheirCreator) {
  Fixture f;
  auto dlg = f.Make();
  dlg->Create();
  testsupport::ModalGuard guard;
  QTimer::singleShot(0, [&] {
    kit::Handle h = dlg->HandleOf(IDW_CAMERA_CHECK);
    EXPECT_NE(h, 0u);
    EXPECT_TRUE(kit::InModalLoop(h));
    kit::PostMessage(h, kit::WM_CLOSE, 1);
  });
  Post(*dlg, WM_OPEN_WINDOW, IDW_CAMERA_CHECK);
  EXPECT_FALSE(guard.Fired());
  EXPECT_EQ(f.journal.made[IDW_CAMERA_CHECK], 1);
  EXPECT_EQ(dlg->WindowOf(IDW_CAMERA_CHECK), nullptr);
  dlg->Destroy();
}

TEST(Coordinator, UnknownStartWindowEndsTheRunCleanly) {
  Fixture f;
  WindowFactory empty;
  CTavroWebExamSystemDlg dlg(empty, f.fake.Services(), Controllers{f.imClients, f.easemob, f.login});
  testsupport::ModalGuard guard(std::chrono::seconds(10));
  dlg.DoModal();  // nothing can be shown: the exit procedure ends the dialog
  EXPECT_FALSE(guard.Fired());
  EXPECT_EQ(f.fake.CallsOf({"RestoreInputMethods"}), Calls{"RestoreInputMethods()"});
  EXPECT_EQ(f.fake.CallsOf({"ShowHideTaskBar"}), Calls{"ShowHideTaskBar(0)"});
  EXPECT_EQ(dlg.ExitStatus(), 1);
}

TEST(Coordinator, NewerVersionOffersTheUpdateFirst) {
  struct Case {
    int choice;
    bool updaterStarts;
    bool expectInputCheck;
    bool expectBox;
  };
  const Case cases[] = {
      {1, false, false, true},  // updater cannot start: box, then the program ends
      {1, true, false, false},  // updater started: the program ends
      {0, false, true, false},  // continue with this version
  };
  for (const auto& c : cases) {
    Fixture f;
    f.fake.newerVersion = true;
    f.fake.newVersion = L"4.1.0";
    f.fake.releaseNotes = L"修复若干问题";
    f.fake.updaterStarts = c.updaterStarts;
    UpdateWindowRecord seen;
    f.factory.Register(IDW_UPDATE, [&](const WindowRequest& r) {
      seen = *r.message->Get<UpdateWindowRecord>();
      auto w = std::make_unique<TestWindow>(r.id, r.notify, 0, f.journal);
      w->Create();
      f.journal.made[r.id]++;
      return w;
    });
    auto dlg = f.Make();
    testsupport::ModalGuard guard;
    QTimer::singleShot(0, [&] {
      kit::ProcessPostedMessages();
      EXPECT_EQ(f.journal.made[IDW_UPDATE], 1);
      EXPECT_EQ(f.journal.made.count(IDW_INPUT_CHECK), 0u);
      EXPECT_TRUE(f.fake.CallsOf({"InitInputMethods"}).empty());  // input methods only after the choice
      Post(*dlg, WM_UPDATE_CHOICE, 0, c.choice);
      if (c.expectInputCheck) {
        EXPECT_NE(dlg->HandleOf(IDW_INPUT_CHECK), 0u);
        Post(*dlg, WM_EXIT_REQUEST);
      }
    });
    dlg->DoModal();
    EXPECT_FALSE(guard.Fired()) << c.choice;
    EXPECT_EQ(seen.version, L"4.1.0");
    EXPECT_EQ(seen.message, L"修复若干问题");
    EXPECT_EQ(f.journal.made.count(IDW_INPUT_CHECK) != 0, c.expectInputCheck) << c.choice;
    EXPECT_EQ(f.fake.CallsOf({"StartUpdater"}).size(), c.choice == 1 ? 1u : 0u);
    EXPECT_EQ(dlg->ExitStatus(), c.expectBox ? 1 : 0) << "only an updater that cannot start is a failed start";
    if (c.expectBox) {
      EXPECT_EQ(f.fake.CallsOf({"ShowMessageBox"}), Calls{"ShowMessageBox(启动更新程序失败,提示)"});
    } else {
      EXPECT_TRUE(f.fake.CallsOf({"ShowMessageBox"}).empty());
    }
  }
}

TEST(Coordinator, FaceMonitorRequestsUpdateTheLiveWindowsInterval) {
  Fixture f;
  f.fake.faceMonitorInterval = 30000;
  f.fake.autoCaptureInterval = -1;  // not set: nothing is posted for it
  auto dlg = f.Make();
  dlg->Create();
  Post(*dlg, WM_OPEN_WINDOW, IDW_FACE_MONITOR, 0);
  EXPECT_EQ(f.journal.made[IDW_FACE_MONITOR], 1);
  for (int l : {0, 1, 5}) Post(*dlg, WM_OPEN_WINDOW, IDW_FACE_MONITOR, l);
  f.fake.autoCaptureInterval = 5000;
  Post(*dlg, WM_OPEN_WINDOW, IDW_FACE_MONITOR, 1);
  EXPECT_EQ(f.journal.made[IDW_FACE_MONITOR], 1);
  EXPECT_EQ(f.journal.messages[IDW_FACE_MONITOR], (std::vector<Received>{{WM_FACE_MONITOR_INTERVAL, 0, 30000, false},
                                                                         {WM_FACE_MONITOR_INTERVAL, 1, 5000, false}}));
  dlg->Destroy();
}

TEST(Coordinator, ProctorCaptureOnlyOverTheExamBrowserAfterItsFaceCheck) {
  Fixture f;
  auto dlg = f.Make();
  dlg->Create();
  net::LoginUserRecord user;
  user.userId = 7;
  dlg->currentUser().Set(user);
  ImFlow& im = dlg->flows().im;
  const std::string order = R"({"enable":true,"interval":0})";
  im.OnCaptureCommand(order);  // no exam browser
  Post(*dlg, WM_OPEN_WINDOW, IDW_EXAM_BROWSER_URL, 0, kit::MakePayload(std::wstring(L"http://x/")));
  im.OnCaptureCommand(order);  // face check not done yet
  EXPECT_TRUE(f.fake.CallsOf({"CaptureByCommand"}).empty());
  f.fake.faceCheckDone = true;
  std::thread imThread([&] { im.OnCaptureCommand(order); });
  imThread.join();
  EXPECT_EQ(f.fake.CallsOf({"CaptureByCommand"}), Calls{"CaptureByCommand(" + order + ",7)"});
  dlg->Destroy();
}

// Every row of the window table through the coordinator: the parent it gets with and without the
// exam browser and the face window, what a second request does while the window lives (for
// WM_OPEN_WINDOW and WM_REOPEN_WINDOW), whether it runs modally and whether it is keyed.
namespace {

enum class Parent { Coordinator, Browser, Face, None };
enum class Live { Keep, Reshow, Forward, Update, Replace };

struct RowCase {
  int id;
  Parent alone;      // no other window exists
  Parent inContext;  // the exam browser and the face window live
  Live live;
  Live reopen;
  bool modal;
  bool keyed;
  unsigned liveMessage;
};

std::unique_ptr<kit::Payload> RecordFor(int id, int key = 3) {
  if (id == IDW_CAPTCHA) return kit::MakePayload(VerifyWindowRecord{key, "a", "b", "c"});
  if (id == IDW_APP_ALERT) return kit::MakePayload(ui::AppAlertRecord{L"t", L"c", L"ok", 1});
  if (id == IDW_EXAM_BROWSER_URL) return kit::MakePayload(std::wstring(L"http://127.0.0.1/"));
  return nullptr;
}

kit::Handle Expected(Parent p, CTavroWebExamSystemDlg& dlg, kit::Handle browser, kit::Handle face) {
  switch (p) {
    case Parent::Coordinator:
      return dlg.handle();
    case Parent::Browser:
      return browser;
    case Parent::Face:
      return face;
    case Parent::None:
      return 0;
  }
  return 0;
}

// What the live window of the case received after a second request, and how many were made.
void ExpectLiveBehaviour(const RowCase& c, Live rule, Fixture& f, CTavroWebExamSystemDlg& dlg, unsigned open) {
  SCOPED_TRACE(open == WM_REOPEN_WINDOW ? "reopen" : "open");
  kit::Handle first = dlg.HandleOf(c.id);
  f.journal.messages[c.id].clear();
  int madeBefore = f.journal.made[c.id];
  Post(dlg, open, c.id, 0, RecordFor(c.id));
  std::vector<Received> expected;
  if (rule == Live::Reshow) expected = {{c.liveMessage, 0, 0, false}};
  if (rule == Live::Forward) expected = {{c.liveMessage, 0, 0, true}};
  if (rule == Live::Update) expected = {{c.liveMessage, 0, 1234, false}};
  if (rule == Live::Replace) {
    EXPECT_EQ(f.journal.made[c.id], madeBefore + 1);
    EXPECT_NE(dlg.HandleOf(c.id), first);
    EXPECT_NE(dlg.HandleOf(c.id), 0u);
    EXPECT_FALSE(kit::IsWindow(first));  // the old object was deleted with its window
  } else {
    EXPECT_EQ(f.journal.made[c.id], madeBefore);
    EXPECT_EQ(dlg.HandleOf(c.id), first);
    EXPECT_EQ(f.journal.messages[c.id], expected);
  }
}

}  // namespace

TEST(Coordinator, EveryWindowTableRow) {
  using P = Parent;
  using L = Live;
  const RowCase cases[] = {
      {IDW_LOGIN, P::Coordinator, P::Coordinator, L::Reshow, L::Reshow, false, false, WM_LOGIN_RESHOW},
      {IDW_CAPTCHA, P::Coordinator, P::Coordinator, L::Keep, L::Keep, false, true, 0},
      {IDW_FILE_CHECK, P::Coordinator, P::Coordinator, L::Keep, L::Keep, false, false, 0},
      {IDW_EXAM_BROWSER, P::Coordinator, P::Coordinator, L::Keep, L::Replace, false, false, 0},
      {IDW_FACE_COLLECT, P::None, P::Browser, L::Keep, L::Keep, false, false, 0},
      {IDW_CAMERA_CHECK, P::Coordinator, P::Face, L::Keep, L::Keep, true, false, 0},
      {IDW_CAMERA_LIST, P::Coordinator, P::Face, L::Keep, L::Keep, true, false, 0},
      {IDW_FACE_MONITOR, P::Coordinator, P::Browser, L::Update, L::Update, false, false, WM_FACE_MONITOR_INTERVAL},
      {IDW_FLOAT_BUTTON, P::None, P::Browser, L::Replace, L::Replace, false, false, 0},
      {IDW_LOAD_WAITING, P::Coordinator, P::Face, L::Keep, L::Keep, false, false, 0},
      {IDW_COLLECT_HINT, P::Coordinator, P::Face, L::Keep, L::Keep, false, false, 0},
      {IDW_OPEN_CAMERA_HINT, P::Coordinator, P::Face, L::Keep, L::Keep, false, false, 0},
      {IDW_APP_ALERT, P::None, P::Browser, L::Forward, L::Forward, true, false, WM_APP_ALERT_UPDATE},
      {IDW_START, P::Coordinator, P::Coordinator, L::Keep, L::Keep, false, false, 0},
      {IDW_EXAM_BROWSER_URL, P::Coordinator, P::Coordinator, L::Keep, L::Replace, false, false, 0},
      {IDW_INPUT_CHECK, P::Coordinator, P::Coordinator, L::Keep, L::Keep, false, false, 0},
      {IDW_UPDATE, P::Coordinator, P::Coordinator, L::Keep, L::Keep, false, false, 0},
      {IDW_TOP, P::Coordinator, P::Face, L::Keep, L::Keep, false, false, 0},
      {IDW_EXAM_CHECK, P::Coordinator, P::Coordinator, L::Keep, L::Keep, false, false, 0},
  };
  ASSERT_EQ(std::size(cases), windowtable::Rows().size());  // a new row needs its case here
  for (const RowCase& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.id));
    const bool browserRow = c.id == IDW_EXAM_BROWSER || c.id == IDW_EXAM_BROWSER_URL;
    for (bool inContext : {false, true}) {
      SCOPED_TRACE(inContext ? "with browser and face window" : "alone");
      Fixture f;
      f.fake.faceMonitorInterval = 1234;
      auto dlg = f.Make();
      dlg->Create();
      net::LoginUserRecord user;
      user.name = L"张三";
      dlg->currentUser().Set(user);
      kit::Handle browser = 0, face = 0;
      if (inContext) {
        if (!browserRow) Post(*dlg, WM_OPEN_WINDOW, IDW_EXAM_BROWSER_URL, 0, RecordFor(IDW_EXAM_BROWSER_URL));
        if (c.id != IDW_FACE_COLLECT) Post(*dlg, WM_OPEN_WINDOW, IDW_FACE_COLLECT);
        if (c.id == IDW_TOP) kit::SendMessage(dlg->HandleOf(IDW_TOP), kit::WM_CLOSE);
        kit::ProcessPostedMessages();
        browser = dlg->HandleOf(IDW_EXAM_BROWSER);
        face = dlg->HandleOf(IDW_FACE_COLLECT);
        ASSERT_EQ(browser != 0, !browserRow);
        ASSERT_EQ(face != 0, c.id != IDW_FACE_COLLECT);
        ASSERT_EQ(dlg->HandleOf(c.id), 0u);
      }
      f.journal.made.clear();

      if (c.modal) {
        testsupport::ModalGuard guard(std::chrono::seconds(20));
        bool wasModal = false;
        QTimer::singleShot(0, [&] {
          kit::Handle h = dlg->HandleOf(c.id);
          wasModal = h != 0 && kit::InModalLoop(h);
          if (!inContext) ExpectLiveBehaviour(c, c.live, f, *dlg, WM_OPEN_WINDOW);
          kit::PostMessage(h, kit::WM_CLOSE, 1);
        });
        Post(*dlg, WM_OPEN_WINDOW, c.id, 0, RecordFor(c.id));
        EXPECT_FALSE(guard.Fired());
        EXPECT_TRUE(wasModal);
        EXPECT_EQ(dlg->WindowOf(c.id), nullptr);  // deleted by the coordinator after its run
      } else {
        Post(*dlg, WM_OPEN_WINDOW, c.id, 0, RecordFor(c.id));
        if (c.keyed) {
          ASSERT_TRUE(dlg->HasVerifyWindow(3));
        } else {
          ASSERT_NE(dlg->HandleOf(c.id), 0u);
          EXPECT_FALSE(kit::InModalLoop(dlg->HandleOf(c.id)));
        }
      }
      EXPECT_EQ(f.journal.made[c.id], 1);
      EXPECT_EQ(f.journal.parents[c.id], Expected(inContext ? c.inContext : c.alone, *dlg, browser, face));
      EXPECT_EQ(f.journal.userNames[c.id], L"张三");  // every maker sees the current user
      if (c.id == IDW_FACE_COLLECT) {
        EXPECT_EQ(f.journal.parents[IDW_TOP], dlg->HandleOf(IDW_FACE_COLLECT));  // the top comes with it
      }

      if (!inContext && c.keyed) {
        Post(*dlg, WM_OPEN_WINDOW, c.id, 0, RecordFor(c.id, 3));  // same key: the live one stays
        EXPECT_EQ(f.journal.made[c.id], 1);
        Post(*dlg, WM_OPEN_WINDOW, c.id, 0, RecordFor(c.id, 4));  // another key: a second window
        EXPECT_EQ(f.journal.made[c.id], 2);
        EXPECT_EQ(dlg->VerifyWindowCount(), 2u);
      } else if (!inContext && !c.modal) {
        ExpectLiveBehaviour(c, c.live, f, *dlg, WM_OPEN_WINDOW);
        ExpectLiveBehaviour(c, c.reopen, f, *dlg, WM_REOPEN_WINDOW);
      }
      dlg->Destroy();
    }
  }
}

TEST(Coordinator, MessageListRefusesTwoMessagesOfOneReceiver) {
  using messagelist::Entry;
  EXPECT_TRUE(messagelist::NoClash(messagelist::kMessages));
  // One number at two receivers is fine; at one receiver, or on a kit message's number, it is not.
  const Entry twoReceivers[] = {{0x659, IDW_INPUT_CHECK, "a"}, {0x659, IDW_FILE_CHECK, "b"}};
  const Entry oneReceiver[] = {{0x665, IDW_TOP, "a"}, {0x665, IDW_TOP, "b"}};
  const Entry onKitNumber[] = {{kit::WM_CLOSE, messagelist::kEveryWindow, "a"}, {kit::WM_CLOSE, IDW_START, "b"}};
  EXPECT_TRUE(messagelist::NoClash(twoReceivers));
  EXPECT_FALSE(messagelist::NoClash(oneReceiver));
  EXPECT_FALSE(messagelist::NoClash(onKitNumber));
}

TEST(ModalGuard, EndsALoopThatOutlivesItsLimit) {
  kit::Window w;
  kit::Handle h = w.Create();
  int code = 0;
  auto start = std::chrono::steady_clock::now();
  EXPECT_NONFATAL_FAILURE(
      {
        testsupport::ModalGuard guard(std::chrono::milliseconds(50));
        code = kit::RunModalLoop(h);
      },
      "did not end within 50 ms");
  EXPECT_EQ(code, -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// The exam browser's requests through the exam flow: each page configuration against the live
// windows and the face controller's answers.
TEST(Coordinator, ExamPageRequestsOpenUpdateOrCloseTheFaceWindows) {
  Fixture f;
  auto dlg = f.Make();
  dlg->Create();
  ExamFlow& exam = dlg->flows().exam;
  Post(*dlg, WM_OPEN_WINDOW, IDW_EXAM_BROWSER_URL, 0, kit::MakePayload(std::wstring(L"http://x/")));
  auto settle = [] {
    kit::ProcessPostedMessages();
    kit::ProcessPostedMessages();
  };

  // Capture configuration switched off: nothing at all happens.
  f.fake.autoCaptureSchedule = {false, 5000};
  f.fake.cameraState = 2;
  exam.OnScreenCaptureRequested(R"({"enable":0})");
  settle();
  EXPECT_EQ(f.journal.made.count(IDW_FACE_MONITOR), 0u);
  EXPECT_EQ(f.fake.CallsOf({"ParseScreenCaptureByAutomatic", "StopFaceMonitoring"}),
            Calls{R"(ParseScreenCaptureByAutomatic({"enable":0}))"});

  // Monitoring on: without a running camera nothing opens, with it the monitor window opens.
  f.fake.faceMonitorSchedule = {true, 30000};
  f.fake.cameraState = 1;
  exam.OnFaceMonitorRequested("m1");
  settle();
  EXPECT_EQ(f.journal.made.count(IDW_FACE_MONITOR), 0u);
  f.fake.cameraState = 2;
  exam.OnFaceMonitorRequested("m2");
  settle();
  EXPECT_EQ(f.journal.made[IDW_FACE_MONITOR], 1);
  // The live monitor window gets the new intervals instead.
  exam.OnFaceMonitorRequested("m3");
  f.fake.autoCaptureSchedule = {true, 5000};
  exam.OnScreenCaptureRequested("c1");
  settle();
  EXPECT_EQ(f.journal.made[IDW_FACE_MONITOR], 1);
  EXPECT_EQ(f.journal.messages[IDW_FACE_MONITOR], (std::vector<Received>{{WM_FACE_MONITOR_INTERVAL, 0, 30000, false},
                                                                         {WM_FACE_MONITOR_INTERVAL, 1, 5000, false}}));
  // Monitoring off: the window closes and the controller stops monitoring.
  f.fake.faceMonitorSchedule = {false, 0};
  exam.OnFaceMonitorRequested("m4");
  settle();
  EXPECT_EQ(f.journal.closeCodes[IDW_FACE_MONITOR], 0);
  EXPECT_FALSE(dlg->IsLive(IDW_FACE_MONITOR));
  EXPECT_EQ(f.fake.CallsOf({"StopFaceMonitoring"}).size(), 1u);

  // Screen cutting: on opens the float button once, off closes it.
  f.fake.screenCuttingOpen = true;
  exam.OnScreenCuttingRequested(R"({"is_open":1})");
  settle();
  exam.OnScreenCuttingRequested(R"({"is_open":1})");
  settle();
  EXPECT_EQ(f.journal.made[IDW_FLOAT_BUTTON], 1);
  f.fake.screenCuttingOpen = false;
  exam.OnScreenCuttingRequested(R"({"is_open":0})");
  settle();
  EXPECT_FALSE(dlg->IsLive(IDW_FLOAT_BUTTON));

  exam.OnFaceCheckRequested();
  settle();
  EXPECT_EQ(f.journal.made[IDW_FACE_COLLECT], 1);
  dlg->Destroy();
}

// The page's log-out: monitoring windows close, the exam window closes with code 1, and its end
// opens the login window instead of ending the program. Without a log-out its end is the exit.
TEST(Coordinator, ExamWindowEndAfterLogOutOpensTheLoginWindowOtherwiseTheProgramEnds) {
  Fixture f;
  auto dlg = f.Make();
  dlg->Create();
  ExamFlow& exam = dlg->flows().exam;
  Post(*dlg, WM_OPEN_WINDOW, IDW_EXAM_BROWSER_URL, 0, kit::MakePayload(std::wstring(L"http://x/")));
  Post(*dlg, WM_OPEN_WINDOW, IDW_FLOAT_BUTTON);
  exam.OnWebLogout();
  kit::ProcessPostedMessages();
  EXPECT_EQ(f.journal.closeCodes[IDW_EXAM_BROWSER_URL], 1);
  EXPECT_EQ(f.fake.CallsOf({"StopFaceWorkers"}).size(), 1u);
  EXPECT_TRUE(exam.ReturningToLogin());
  exam.OnExamWindowClosed();  // the window's final message
  kit::ProcessPostedMessages();
  kit::ProcessPostedMessages();
  EXPECT_EQ(f.journal.made[IDW_LOGIN], 1);
  EXPECT_TRUE(f.fake.CallsOf({"RestoreInputMethods"}).empty());

  // A log-out without exam window goes straight to the login window.
  exam.OnWebLogout();
  kit::ProcessPostedMessages();
  EXPECT_FALSE(exam.ReturningToLogin());
  EXPECT_EQ(f.journal.made[IDW_LOGIN], 1) << "the login window lives: it is shown again, not made";

  exam.OnExamWindowClosed();
  kit::ProcessPostedMessages();
  kit::ProcessPostedMessages();
  EXPECT_EQ(f.fake.CallsOf({"ShowHideTaskBar", "RestoreInputMethods"}),
            (Calls{"ShowHideTaskBar(0)", "RestoreInputMethods()"}));
  dlg->Destroy();
}

TEST(Coordinator, BrowserCreationFailureRunsTheExitProcedure) {
  Fixture f;
  auto dlg = f.Make();
  dlg->Create();
  Post(*dlg, WM_OPEN_WINDOW, IDW_START);
  dlg->flows().exam.OnBrowserCreationFailed();
  kit::ProcessPostedMessages();
  kit::ProcessPostedMessages();
  EXPECT_EQ(f.journal.closeCodes[IDW_START], 1);
  EXPECT_EQ(f.fake.CallsOf({"RestoreInputMethods"}), Calls{"RestoreInputMethods()"});
  EXPECT_EQ(dlg->ExitStatus(), 1);
  dlg->Destroy();
}

TEST(Coordinator, EnvironmentCheckComesBeforeTheInputMethodCheck) {
  for (bool proceed : {true, false}) {
    SCOPED_TRACE(proceed ? "all passed" : "closed");
    Fixture f;
    f.fake.environmentCheck = true;
    auto dlg = f.Make();
    EXPECT_EQ(f.fake.runnerDelegate, &dlg->flows().check);  // the runner reports to the check flow
    testsupport::ModalGuard guard;
    QTimer::singleShot(0, [&] {
      kit::ProcessPostedMessages();
      ASSERT_NE(dlg->HandleOf(IDW_EXAM_CHECK), 0u);
      EXPECT_EQ(f.journal.parents[IDW_EXAM_CHECK], dlg->handle());
      EXPECT_EQ(f.journal.made.count(IDW_INPUT_CHECK), 0u);
      EXPECT_TRUE(f.fake.CallsOf({"InitInputMethods"}).empty());

      // The window's start and stop reach the runner; the runner's reports reach the window.
      dlg->flows().check.StartExamCheck(true);
      dlg->flows().check.OnCheckProgress(3, 4, 2, L"缺失models文件,请检查安装包后重试");
      dlg->flows().check.OnCheckFinished(false);
      kit::ProcessPostedMessages();
      EXPECT_EQ(f.journal.messages[IDW_EXAM_CHECK],
                (std::vector<Received>{{checks::WM_EXAM_CHECK_PROGRESS, 0, 0, true},
                                       {checks::WM_EXAM_CHECK_FINISHED, 0, 0, false}}));
      dlg->flows().check.StartExamCheck(false);
      EXPECT_EQ(f.fake.CallsOf({"StartRunner", "StopRunning"}), (Calls{"StartRunner()", "StopRunning()"}));

      dlg->flows().check.OnExamCheckClosed(proceed);
      kit::ProcessPostedMessages();
      kit::ProcessPostedMessages();
      if (!proceed) return;  // the exit procedure ends the loop
      EXPECT_EQ(f.fake.CallsOf({"InitInputMethods"}), Calls{"InitInputMethods()"});
      EXPECT_NE(dlg->HandleOf(IDW_INPUT_CHECK), 0u);
      EXPECT_EQ(f.journal.closeCodes[IDW_EXAM_CHECK], 1);
      Post(*dlg, WM_EXIT_REQUEST);
    });
    dlg->DoModal();
    EXPECT_FALSE(guard.Fired());
    EXPECT_EQ(dlg->ExitStatus(), proceed ? 0 : 1);
    if (!proceed) {
      EXPECT_EQ(f.journal.made.count(IDW_INPUT_CHECK), 0u);
      EXPECT_EQ(f.fake.CallsOf({"ShowHideTaskBar", "RestoreInputMethods"}),
                (Calls{"ShowHideTaskBar(0)", "RestoreInputMethods()"}));
    }
  }
}

// The face controller's reports (from a worker thread, as the controller makes them) reach the
// windows they concern as posted messages, or open windows; a second time-out asks for the upload
// on the GUI thread.
TEST(Coordinator, FaceControllerReportsReachTheirWindows) {
  Fixture f;
  auto dlg = f.Make();
  dlg->Create();
  net::LoginUserRecord user;
  user.userId = 7;
  dlg->currentUser().Set(user);
  auto settle = [] {
    kit::ProcessPostedMessages();
    kit::ProcessPostedMessages();
  };
  Post(*dlg, WM_OPEN_WINDOW, IDW_EXAM_BROWSER_URL, 0, kit::MakePayload(std::wstring(L"http://x/")));
  Post(*dlg, WM_OPEN_WINDOW, IDW_FACE_COLLECT);  // with the overlay as its companion
  Post(*dlg, WM_OPEN_WINDOW, IDW_LOAD_WAITING);
  ASSERT_TRUE(dlg->IsLive(IDW_TOP));
  face::CFaceDetectionControllerDelegate* controller = f.fake.faceDelegate.load();
  ASSERT_EQ(controller, &dlg->flows().face);
  auto onWorker = [](const std::function<void()>& report) { std::thread(report).join(); };

  onWorker([&] { controller->OnCameraReady(); });
  onWorker([&] { controller->OnCameraOpened(false); });
  settle();
  EXPECT_EQ(f.journal.made[IDW_OPEN_CAMERA_HINT], 1);
  EXPECT_EQ(f.journal.closeCodes[IDW_LOAD_WAITING], 1);  // the wait ends on failure too
  onWorker([&] { controller->OnCameraOpened(true); });
  onWorker([&] { controller->OnBlinkHint(true); });
  onWorker([&] { controller->OnCollectStep(1); });
  settle();
  EXPECT_EQ(f.journal.made[IDW_COLLECT_HINT], 1);
  EXPECT_TRUE(f.fake.CallsOf({"UploadFaceCollection"}).empty());
  onWorker([&] { controller->OnCollectStep(2); });
  settle();
  EXPECT_EQ(f.fake.CallsOf({"UploadFaceCollection"}), Calls{"UploadFaceCollection(7)"});
  EXPECT_EQ(f.journal.messages[IDW_TOP], (std::vector<Received>{{WM_TOP_START_SCAN, 0, 0, false},
                                                                {WM_TOP_EYE_HINT, 0, 1, false},
                                                                {WM_TOP_SCAN_CONTROL, 0, 0, false},
                                                                {WM_TOP_SCAN_CONTROL, 0, 0, false}}));
  onWorker([&] { controller->OnMonitorUploaded(R"({"objectId":"o"})"); });
  onWorker([&] { controller->OnScreenCaptureUploaded(R"({"objectId":"s"})"); });
  onWorker([&] { controller->OnCollectState(4); });
  settle();
  EXPECT_EQ(f.journal.messages[IDW_FACE_COLLECT],
            (std::vector<Received>{{face::WM_FACE_START_CAMERA, 0, 0, false}, {face::WM_FACE_RESULT, 0, 4, false}}));
  std::vector<Received> browser = f.journal.messages[IDW_EXAM_BROWSER_URL];
  ASSERT_GE(browser.size(), 2u);
  EXPECT_EQ(browser[browser.size() - 2], (Received{exam::WM_EXAM_FACE_MONITOR_RESULT, 0, 0, true}));
  EXPECT_EQ(browser.back(), (Received{exam::WM_EXAM_SNAPSHOT_RESULT, 0, 0, true}));
  dlg->Destroy();
}

// The face window's end closes the overlay and hands the page its result, except for a cancel;
// the float button's switch tells the page and turns the lock-down off and on.
TEST(Coordinator, FaceWindowEndAndTheLockSwitch) {
  Fixture f;
  auto dlg = f.Make();
  dlg->Create();
  FaceFlow& face = dlg->flows().face;
  Post(*dlg, WM_OPEN_WINDOW, IDW_EXAM_BROWSER_URL, 0, kit::MakePayload(std::wstring(L"http://x/")));
  Post(*dlg, WM_OPEN_WINDOW, IDW_FACE_COLLECT);
  face.OnCollectWindowClosed(5);
  kit::ProcessPostedMessages();
  EXPECT_EQ(f.journal.closeCodes[IDW_TOP], 1);
  EXPECT_TRUE(f.fake.CallsOf({"CollectionResultJson"}).empty());
  face.OnCollectWindowClosed(4);
  kit::ProcessPostedMessages();
  EXPECT_EQ(f.fake.CallsOf({"CollectionResultJson"}), Calls{"CollectionResultJson(4)"});
  EXPECT_EQ(f.journal.messages[IDW_EXAM_BROWSER_URL].back(), (Received{exam::WM_EXAM_FACE_CHECK_RESULT, 0, 0, true}));

  f.fake.ClearCalls();
  face.OnSwitchLock(false);
  kit::ProcessPostedMessages();
  std::vector<Received> browser = f.journal.messages[IDW_EXAM_BROWSER_URL];
  ASSERT_GE(browser.size(), 2u);
  EXPECT_EQ(browser[browser.size() - 2], (Received{WM_EXAM_LOCK_MODE, 0, 0, false}));
  EXPECT_EQ(browser.back(), (Received{exam::WM_EXAM_LIFECYCLE_RESULT, 0, 0, true}));
  EXPECT_EQ(f.fake.CallsOf({"ShowHideTaskBar"}), Calls{"ShowHideTaskBar(0)"});
  face.OnSwitchLock(true);
  kit::ProcessPostedMessages();
  EXPECT_EQ(f.journal.messages[IDW_EXAM_BROWSER_URL][f.journal.messages[IDW_EXAM_BROWSER_URL].size() - 2],
            (Received{WM_EXAM_LOCK_MODE, 0, 1, false}));
  EXPECT_EQ(f.fake.CallsOf({"ShowHideTaskBar"}), (Calls{"ShowHideTaskBar(0)", "ShowHideTaskBar(1)"}));
  dlg->Destroy();
}
