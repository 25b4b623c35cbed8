#include <gtest/gtest.h>

#include <QTimer>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "coordinator/CTavroWebExamSystemDlg.h"
#include "support/TestSupport.h"

using namespace ui;

namespace {

// A stand-in window: remembers its parent and the messages it got, closes on WM_CLOSE with the
// code in wParam and reports its end to the coordinator like every real window.
struct Journal {
  std::map<int, int> made;                // id -> how many were made
  std::map<int, kit::Handle> parents;     // id -> parent handle at creation
  std::map<int, std::vector<unsigned>> messages;
  std::map<int, int> closeCodes;
};

class TestWindow : public kit::Window {
 public:
  TestWindow(int id, kit::Handle notify, std::intptr_t key, Journal& journal)
      : id_(id), notify_(notify), key_(key), journal_(journal) {}
  std::intptr_t HandleMessage(kit::Message& msg) override {
    if (msg.id != kit::WM_DESTROY) journal_.messages[id_].push_back(msg.id);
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
  std::vector<std::string> calls;
  bool unitLoads = true;
  std::vector<std::pair<std::wstring, int>> prompts;

  Fixture() {
    for (int id = IDW_LOGIN; id <= IDW_EXAM_CHECK; ++id) {
      factory.Register(id, [this](const WindowRequest& r) {
        auto w = std::make_unique<TestWindow>(r.id, r.notify,
                                              r.id == IDW_CAPTCHA ? r.message->Get<VerifyWindowRecord>()->key : 0,
                                              journal);
        w->Create();
        journal.made[r.id]++;
        journal.parents[r.id] = r.parent;
        return w;
      });
    }
  }

  CoordinatorServices Services() {
    CoordinatorServices s;
    s.initInputMethods = [this] { calls.push_back("initInput"); };
    s.restoreInputMethods = [this] { calls.push_back("restoreInput"); };
    s.showHideTaskBar = [this](bool hide) { calls.push_back(hide ? "hideTaskbar" : "showTaskbar"); };
    s.taskManagerTick = [this] { calls.push_back("tick"); };
    s.loadUnitData = [this](UnitData* u, std::wstring* err) {
      if (!unitLoads) {
        *err = L"缺失数据库文件！";
        return false;
      }
      u->unitId = L"42";
      u->unitName = L"测试学校";
      return true;
    };
    s.showPrompt = [this](const std::wstring& t, int type) {
      prompts.emplace_back(t, type);
      return 2;
    };
    return s;
  }
};

void Post(CTavroWebExamSystemDlg& dlg, unsigned id, std::uintptr_t w = 0, std::intptr_t l = 0,
          std::unique_ptr<kit::Payload> p = nullptr) {
  kit::PostMessage(dlg.handle(), id, w, l, std::move(p));
  kit::ProcessPostedMessages();
}

}  // namespace

TEST(Coordinator, StartSequenceUpToTheStartWindow) {
  Fixture f;
  CTavroWebExamSystemDlg dlg(f.factory, f.Services());
  QTimer::singleShot(0, [&] {
    kit::ProcessPostedMessages();
    // No newer version: input methods first, then the input-method check window.
    EXPECT_EQ(f.calls, std::vector<std::string>{"initInput"});
    ASSERT_NE(dlg.HandleOf(IDW_INPUT_CHECK), 0u);
    EXPECT_EQ(f.journal.parents[IDW_INPUT_CHECK], dlg.handle());

    dlg.OnInputCheckFinished(true);
    kit::ProcessPostedMessages();
    kit::ProcessPostedMessages();
    EXPECT_NE(dlg.HandleOf(IDW_FILE_CHECK), 0u);
    EXPECT_EQ(f.journal.closeCodes[IDW_INPUT_CHECK], 1);
    EXPECT_EQ(dlg.WindowOf(IDW_INPUT_CHECK), nullptr);  // deleted on its WM_WINDOW_DESTROYED

    dlg.OnFileCheckFinished(0);
    kit::ProcessPostedMessages();
    kit::ProcessPostedMessages();
    EXPECT_EQ(dlg.unit().unitName, L"测试学校");
    EXPECT_TRUE(dlg.DesktopLocked());
    EXPECT_NE(dlg.HandleOf(IDW_START), 0u);
    EXPECT_EQ(f.journal.closeCodes[IDW_FILE_CHECK], 1);
    EXPECT_EQ(f.calls.back(), "hideTaskbar");

    // Timer 2000 runs the task-manager watch while locked.
    kit::SendMessage(dlg.handle(), kit::WM_TIMER, kLockTimerId);
    EXPECT_EQ(f.calls.back(), "tick");
    Post(dlg, WM_EXIT_REQUEST);
  });
  dlg.DoModal();
  // The exit procedure closed the start window, unlocked and restored the input methods.
  EXPECT_EQ(f.journal.closeCodes[IDW_START], 1);
  std::vector<std::string> tail(f.calls.end() - 2, f.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"showTaskbar", "restoreInput"}));
  EXPECT_TRUE(f.prompts.empty());
}

TEST(Coordinator, LocalStoreFailurePromptsThenExits) {
  Fixture f;
  f.unitLoads = false;
  CTavroWebExamSystemDlg dlg(f.factory, f.Services());
  QTimer::singleShot(0, [&] { Post(dlg, WM_FILE_CHECK_DONE, 0, 0); });
  dlg.DoModal();
  ASSERT_EQ(f.prompts.size(), 1u);
  EXPECT_EQ(f.prompts[0], (std::pair<std::wstring, int>{L"缺失数据库文件！", 1}));
  EXPECT_EQ(f.journal.made.count(IDW_START), 0u);
}

TEST(Coordinator, FailedFileCheckOrRefusedInputCheckExits) {
  for (auto [msg, lparam] : {std::pair<unsigned, int>{WM_FILE_CHECK_DONE, 2}, {WM_INPUT_CHECK_DONE, 0}}) {
    Fixture f;
    CTavroWebExamSystemDlg dlg(f.factory, f.Services());
    QTimer::singleShot(0, [&, msg = msg, lparam = lparam] { Post(dlg, msg, 0, lparam); });
    dlg.DoModal();  // returns: the exit procedure posted WM_CLOSE
    EXPECT_EQ(f.journal.made.count(IDW_START), 0u);
    EXPECT_EQ(f.journal.made.count(IDW_FILE_CHECK), 0u);
  }
}

TEST(Coordinator, SecondLoginRequestOnlyReshows) {
  Fixture f;
  CTavroWebExamSystemDlg dlg(f.factory, f.Services());
  dlg.Create();
  Post(dlg, WM_OPEN_WINDOW, IDW_LOGIN);
  Post(dlg, WM_OPEN_WINDOW, IDW_LOGIN);
  kit::ProcessPostedMessages();
  EXPECT_EQ(f.journal.made[IDW_LOGIN], 1);
  EXPECT_EQ(f.journal.messages[IDW_LOGIN], std::vector<unsigned>{0x675});
  // Once it is gone a new one is made.
  kit::SendMessage(dlg.HandleOf(IDW_LOGIN), kit::WM_CLOSE);
  kit::ProcessPostedMessages();
  EXPECT_EQ(dlg.WindowOf(IDW_LOGIN), nullptr);
  Post(dlg, WM_OPEN_WINDOW, IDW_LOGIN);
  EXPECT_EQ(f.journal.made[IDW_LOGIN], 2);
  dlg.Destroy();
}

TEST(Coordinator, DestroyedNoticesForMissingOrModalMembersDoNothing) {
  Fixture f;
  CTavroWebExamSystemDlg dlg(f.factory, f.Services());
  dlg.Create();
  Post(dlg, WM_WINDOW_DESTROYED, IDW_FACE_MONITOR);  // member already null
  Post(dlg, WM_WINDOW_DESTROYED, IDW_CAPTCHA, 9);    // unknown key
  Post(dlg, WM_OPEN_WINDOW, IDW_START);
  kit::Handle start = dlg.HandleOf(IDW_START);
  Post(dlg, WM_WINDOW_DESTROYED, IDW_START);  // still alive: the notice is not about it
  EXPECT_EQ(dlg.HandleOf(IDW_START), start);
  EXPECT_NE(dlg.WindowOf(IDW_START), nullptr);
  dlg.Destroy();
}

TEST(Coordinator, ParentRulesAndKeyedVerifyWindows) {
  Fixture f;
  CTavroWebExamSystemDlg dlg(f.factory, f.Services());
  dlg.Create();
  // Without a browser or face window the face windows fall back as the table says.
  Post(dlg, WM_OPEN_WINDOW, IDW_LOAD_WAITING);
  EXPECT_EQ(f.journal.parents[IDW_LOAD_WAITING], dlg.handle());
  Post(dlg, WM_OPEN_WINDOW, IDW_EXAM_BROWSER_URL, 0, kit::MakePayload(std::wstring(L"http://127.0.0.1/")));
  kit::Handle browser = dlg.HandleOf(IDW_EXAM_BROWSER);
  ASSERT_NE(browser, 0u);
  Post(dlg, WM_OPEN_WINDOW, IDW_FACE_COLLECT);
  kit::Handle face = dlg.HandleOf(IDW_FACE_COLLECT);
  EXPECT_EQ(f.journal.parents[IDW_FACE_COLLECT], browser);
  EXPECT_EQ(f.journal.parents[IDW_TOP], face);  // the top window comes with it
  Post(dlg, WM_OPEN_WINDOW, IDW_FACE_COLLECT);
  EXPECT_EQ(f.journal.made[IDW_FACE_COLLECT], 1);  // a live window stays
  Post(dlg, WM_OPEN_WINDOW, IDW_COLLECT_HINT);
  EXPECT_EQ(f.journal.parents[IDW_COLLECT_HINT], face);
  Post(dlg, WM_OPEN_WINDOW, IDW_FLOAT_BUTTON);
  EXPECT_EQ(f.journal.parents[IDW_FLOAT_BUTTON], browser);

  Post(dlg, WM_OPEN_WINDOW, IDW_CAPTCHA, 0, kit::MakePayload(VerifyWindowRecord{0, "a", "b", "c"}));
  Post(dlg, WM_OPEN_WINDOW, IDW_CAPTCHA, 0, kit::MakePayload(VerifyWindowRecord{5, "a", "b", "c"}));
  EXPECT_EQ(dlg.VerifyWindowCount(), 2u);
  Post(dlg, WM_WINDOW_DESTROYED, IDW_CAPTCHA, 5);
  EXPECT_FALSE(dlg.HasVerifyWindow(5));
  EXPECT_TRUE(dlg.HasVerifyWindow(0));

  // Closing the monitoring windows posts WM_CLOSE to each that exists.
  dlg.CloseMonitoringWindows();
  kit::ProcessPostedMessages();
  kit::ProcessPostedMessages();
  for (int id : {IDW_FACE_COLLECT, IDW_FLOAT_BUTTON, IDW_COLLECT_HINT, IDW_LOAD_WAITING})
    EXPECT_EQ(dlg.WindowOf(id), nullptr) << id;
  EXPECT_NE(dlg.WindowOf(IDW_EXAM_BROWSER), nullptr);
  dlg.Destroy();
}

TEST(Coordinator, ModalWindowsAreDeletedByTheirCreator) {
  Fixture f;
  CTavroWebExamSystemDlg dlg(f.factory, f.Services());
  dlg.Create();
  QTimer::singleShot(0, [&] {
    kit::Handle h = dlg.HandleOf(IDW_CAMERA_CHECK);
    EXPECT_NE(h, 0u);
    EXPECT_TRUE(kit::InModalLoop(h));
    kit::PostMessage(h, kit::WM_CLOSE, 1);
  });
  Post(dlg, WM_OPEN_WINDOW, IDW_CAMERA_CHECK);
  EXPECT_EQ(f.journal.made[IDW_CAMERA_CHECK], 1);
  EXPECT_EQ(dlg.WindowOf(IDW_CAMERA_CHECK), nullptr);
  dlg.Destroy();
}

TEST(Coordinator, UnknownStartWindowEndsTheRunCleanly) {
  WindowFactory empty;
  std::vector<std::string> calls;
  CoordinatorServices s;
  s.restoreInputMethods = [&] { calls.push_back("restore"); };
  CTavroWebExamSystemDlg dlg(empty, s);
  dlg.DoModal();  // nothing can be shown: the exit procedure ends the dialog
  EXPECT_EQ(calls, std::vector<std::string>{"restore"});
}

TEST(Coordinator, NewerVersionOffersTheUpdateFirst) {
  struct Case { int choice; bool updaterStarts; bool expectInputCheck; bool expectBox; };
  const Case cases[] = {
      {1, false, false, true},   // updater cannot start: box, then the program ends
      {1, true, false, false},   // updater started: the program ends
      {0, false, true, false},   // continue with this version
  };
  for (const auto& c : cases) {
    Fixture f;
    CoordinatorServices s = f.Services();
    s.checkForUpdate = [](std::wstring* version, std::wstring* message) {
      *version = L"4.1.0";
      *message = L"修复若干问题";
      return true;
    };
    s.startUpdater = [&] { return c.updaterStarts; };
    std::vector<std::pair<std::wstring, std::wstring>> boxes;
    s.showMessageBox = [&](const std::wstring& t, const std::wstring& cap) { boxes.emplace_back(t, cap); };
    UpdateWindowRecord seen;
    f.factory.Register(IDW_UPDATE, [&](const WindowRequest& r) {
      seen = *r.message->Get<UpdateWindowRecord>();
      auto w = std::make_unique<TestWindow>(r.id, r.notify, 0, f.journal);
      w->Create();
      f.journal.made[r.id]++;
      return w;
    });
    CTavroWebExamSystemDlg dlg(f.factory, s);
    QTimer::singleShot(0, [&] {
      kit::ProcessPostedMessages();
      EXPECT_EQ(f.journal.made[IDW_UPDATE], 1);
      EXPECT_EQ(f.journal.made.count(IDW_INPUT_CHECK), 0u);
      EXPECT_TRUE(f.calls.empty());  // input methods only after the choice
      Post(dlg, WM_UPDATE_CHOICE, 0, c.choice);
      if (c.expectInputCheck) {
        EXPECT_NE(dlg.HandleOf(IDW_INPUT_CHECK), 0u);
        Post(dlg, WM_EXIT_REQUEST);
      }
    });
    dlg.DoModal();
    EXPECT_EQ(seen.version, L"4.1.0");
    EXPECT_EQ(seen.message, L"修复若干问题");
    EXPECT_EQ(f.journal.made.count(IDW_INPUT_CHECK) != 0, c.expectInputCheck) << c.choice;
    if (c.expectBox) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], (std::pair<std::wstring, std::wstring>{L"启动更新程序失败", L"提示"}));
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
}

TEST(Coordinator, FaceMonitorRequestsUpdateTheLiveWindowsInterval) {
  Fixture f;
  CoordinatorServices s = f.Services();
  s.faceMonitorInterval = [] { return 30000; };
  s.autoCaptureInterval = [] { return -1; };  // not set: nothing is posted for it
  CTavroWebExamSystemDlg dlg(f.factory, s);
  dlg.Create();
  Post(dlg, WM_OPEN_WINDOW, IDW_FACE_MONITOR, 0);
  EXPECT_EQ(f.journal.made[IDW_FACE_MONITOR], 1);
  for (int l : {0, 1, 5}) Post(dlg, WM_OPEN_WINDOW, IDW_FACE_MONITOR, l);
  EXPECT_EQ(f.journal.made[IDW_FACE_MONITOR], 1);
  EXPECT_EQ(f.journal.messages[IDW_FACE_MONITOR], std::vector<unsigned>{0x66F});
  dlg.Destroy();
}

TEST(Coordinator, ProctorCaptureOnlyOverTheExamBrowserAfterItsFaceCheck) {
  Fixture f;
  CoordinatorServices s = f.Services();
  std::atomic<bool> faceCheckDone{false};
  std::vector<std::string> captures;
  s.examFaceCheckDone = [&] { return faceCheckDone.load(); };
  s.captureByCommand = [&](const std::string& config) { captures.push_back(config); };
  CTavroWebExamSystemDlg dlg(f.factory, s);
  dlg.Create();
  const std::string order = R"({"enable":true,"interval":0})";
  dlg.OnCaptureCommand(order);  // no exam browser
  Post(dlg, WM_OPEN_WINDOW, IDW_EXAM_BROWSER_URL, 0, kit::MakePayload(std::wstring(L"http://x/")));
  dlg.OnCaptureCommand(order);  // face check not done yet
  EXPECT_TRUE(captures.empty());
  faceCheckDone = true;
  std::thread imThread([&] { dlg.OnCaptureCommand(order); });
  imThread.join();
  EXPECT_EQ(captures, std::vector<std::string>{order});
  dlg.Destroy();
}
