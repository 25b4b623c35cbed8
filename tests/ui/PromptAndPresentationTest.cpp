// Prompts (types, result codes, replacement) and the presentation windows, answered through the
// kit's created-window hook by control name.
#include <QTimer>
#include <gtest/gtest.h>

#include "support/kit/ModalWindowWatch.h"
#include "support/kit/ModalGuard.h"
#include "support/kit/SkinTestDriver.h"
#include "support/TestSupport.h"
#include "common/Strings.h"
#include "platform/kit/SkinArchive.h"
#include "ui/CAppAlertUI.h"
#include "ui/CFloatButtonUI.h"
#include "ui/CHintExUI.h"
#include "ui/CHintUI.h"
#include "ui/CLoadWaitingUI.h"
#include "ui/CStartUI.h"
#include "ui/CTopUI.h"
#include "ui/WindowIds.h"

namespace {

using namespace kit;
using namespace ui;

// Answers every prompt that appears with the given action, then removes itself. A prompt the
// action fails to end (or a failed check in it) ends at once through the guard.
class PromptAnswerer {
 public:
  explicit PromptAnswerer(std::function<void(SkinWindow&)> action)
      : watch_([action](SkinWindow& w) {
          if (w.GetWindowClassName() == L"HintUI" || w.GetWindowClassName() == L"HintExUI") action(w);
        }) {}

 private:
  testsupport::ModalGuard guard_{std::chrono::seconds(20)};
  testsupport::ModalWindowWatch watch_;
};

bool Shown(SkinWindow& w, const wchar_t* name) {
  Control* c = w.FindControl(name);
  return c && c->IsVisibleInTree();
}

struct TypeCase {
  int type;
  bool closeShown, oneShown, twoShown;
  std::wstring okText, cancelText, onlyOkText;
  std::vector<std::pair<const wchar_t*, int>> answers;  // button -> code
};

TEST(PromptTest, TypesShowTheirButtonsAndEachButtonHasItsCode) {
  const TypeCase cases[] = {
      {1, false, true, false, L"确定", L"取消", L"确定", {{L"HintOnlyOkBtn", 2}}},
      {2,
       true,
       false,
       true,
       L"确定",
       L"取消",
       L"确定",
       {{L"HintOkBtn", 2}, {L"HintCancleBtn", 3}, {L"HintCloseBtn", 1}}},
      {4, false, true, false, L"确定", L"取消", L"立即退出", {{L"HintOnlyOkBtn", 2}}},
      {5, false, false, true, L"是", L"否", L"确定", {{L"HintOkBtn", 2}, {L"HintCancleBtn", 3}}},
      {7, true, false, true, L"确定", L"取消", L"确定", {{L"HintOkBtn", 2}, {L"HintCloseBtn", 1}}},
  };
  for (const auto& c : cases) {
    for (const auto& [button, code] : c.answers) {
      SCOPED_TRACE("type " + std::to_string(c.type) + " " + QString::fromStdWString(button).toStdString());
      bool checked = false;
      PromptAnswerer answer([&](SkinWindow& w) {
        EXPECT_EQ(Shown(w, L"HintCloseBtn"), c.closeShown);
        EXPECT_EQ(Shown(w, L"one_btn_layout"), c.oneShown);
        EXPECT_EQ(Shown(w, L"two_btn_layout"), c.twoShown);
        EXPECT_EQ(w.FindControl(L"HintOkBtn")->GetText(), c.okText);
        EXPECT_EQ(w.FindControl(L"HintCancleBtn")->GetText(), c.cancelText);
        EXPECT_EQ(w.FindControl(L"HintOnlyOkBtn")->GetText(), c.onlyOkText);
        EXPECT_EQ(w.FindControl(L"HintContentInfo")->GetText(), L"是否关闭程序？");
        EXPECT_EQ(w.FindControl(L"HintContentInfo")->GetToolTip(), L"是否关闭程序？");
        EXPECT_TRUE(w.FindControl(button)->HasHandCursor());
        EXPECT_TRUE(w.IsTopMost());
        EXPECT_EQ(w.GetWindowRect(), PrimaryScreenRect());
        if (c.type == 4) {
          EXPECT_EQ(w.FindControl(L"HintOnlyOkBtn")->GetFixedWidth(), 100);
        }
        w.Relayout();
        checked = true;
        SimulateClick(w, button);
      });
      EXPECT_EQ(ShowHint(L"是否关闭程序？", c.type), code);
      EXPECT_TRUE(checked);
    }
  }
  EXPECT_EQ(CHintUI::Current(), nullptr);
}

TEST(PromptTest, EscapeEnterAndHideDoNotEndAPrompt) {
  int step = 0;
  PromptAnswerer answer([&](SkinWindow& w) {
    w.FindControl(L"HintOkBtn")->SetFocus();
    SimulateKey(w, Qt::Key_Escape);
    SimulateKey(w, Qt::Key_Return);
    SimulateKey(w, Qt::Key_F4, Qt::AltModifier);
    SimulateKey(w, Qt::Key_Tab, Qt::AltModifier);
    w.ShowWindow(false);
    ProcessPostedMessages();
    EXPECT_TRUE(w.IsAlive());
    EXPECT_TRUE(w.IsVisible());
    step = 1;
    SimulateClick(w, L"HintCancleBtn");
  });
  EXPECT_EQ(ShowHint(L"x", 2), 3);
  EXPECT_EQ(step, 1);
}

TEST(PromptTest, ASecondShowHintClosesTheFirstWhichReturnsItsOwnCode) {
  int firstCode = -1, secondCode = -1;
  CHintUI* first = nullptr;
  Handle firstHandle = 0;
  bool firstGoneWhileSecondShown = false;
  PromptAnswerer answer([&](SkinWindow& w) {
    auto* hint = dynamic_cast<CHintUI*>(&w);
    if (!first) {
      first = hint;
      firstHandle = w.handle();
      EXPECT_EQ(CHintUI::Current(), hint);
      // Another part of the program asks for a prompt while this one is shown.
      QTimer::singleShot(0, [&] { secondCode = ShowHint(L"second", 1); });
      return;
    }
    ProcessPostedMessages();
    firstGoneWhileSecondShown = !IsWindow(firstHandle) && CHintUI::Current() == hint;
    SimulateClick(w, L"HintOnlyOkBtn");
  });
  firstCode = ShowHint(L"first", 2);
  EXPECT_TRUE(firstGoneWhileSecondShown);
  EXPECT_EQ(secondCode, 2);
  EXPECT_EQ(firstCode, 0);
  EXPECT_EQ(CHintUI::Current(), nullptr);
}

TEST(PromptTest, OwnedPromptLeavesTheShownOneAndHintExHasItsOwnKind) {
  std::vector<int> codes;
  int seen = 0;
  CHintUI* firstHint = nullptr;
  bool firstBack = false;
  PromptAnswerer answer([&](SkinWindow& w) {
    ++seen;
    if (seen == 1) {
      firstHint = dynamic_cast<CHintUI*>(&w);
      QTimer::singleShot(0, [&] {
        codes.push_back(ShowHintOwned(L"owned", 0, 1));
        // The first prompt is still up after the owned one ended, and is current again.
        firstBack = CHintUI::Current() == firstHint && firstHint->IsAlive();
        if (firstHint->IsAlive()) SimulateClick(*firstHint, L"HintCancleBtn");
      });
      return;
    }
    EXPECT_EQ(CHintUI::Current(), dynamic_cast<CHintUI*>(&w));
    SimulateClick(w, L"HintOnlyOkBtn");
  });
  int first = ShowHint(L"first", 2);
  EXPECT_EQ(codes, std::vector<int>{2});
  EXPECT_TRUE(firstBack);
  EXPECT_EQ(first, 3);

  PromptAnswerer exAnswer([&](SkinWindow& w) {
    EXPECT_EQ(w.GetWindowClassName(), L"HintExUI");
    EXPECT_EQ(w.FindControl(L"HintContentInfo")->GetText(), L"ex");
    SimulateClick(w, L"ok_btn");
  });
  EXPECT_EQ(ShowHintEx(L"ex", 0), 2);
  PromptAnswerer exCancel([&](SkinWindow& w) { SimulateClick(w, L"cancle_btn"); });
  EXPECT_EQ(ShowHintEx(L"ex", 0), 3);
}

// Sees the move a close makes before the prompt's own rules apply to it.
class ProbeHint : public CHintUI {
 public:
  using CHintUI::CHintUI;
  std::intptr_t HandleMessage(Message& msg) override {
    if (msg.id == WM_CLOSE) closing = true;
    if (msg.id == WM_WINDOWPOSCHANGING && closing)
      if (auto* pos = msg.Get<WindowPos>()) {
        moves.push_back(*pos);
        std::intptr_t r = CHintUI::HandleMessage(msg);
        hideLeftAfterRules = (pos->flags & SWP_HIDEWINDOW) != 0;
        return r;
      }
    return CHintUI::HandleMessage(msg);
  }
  bool closing = false;
  bool hideLeftAfterRules = true;
  std::vector<WindowPos> moves;
};

TEST(PromptTest, CloseMovesThePromptToTheBottomAtSizeZeroFirst) {
  PromptAnswerer answer([](SkinWindow& w) { SimulateClick(w, L"HintCloseBtn"); });
  ProbeHint hint(L"x", 2);
  EXPECT_EQ(hint.Run(0), 1);
  ASSERT_FALSE(hint.moves.empty());
  const WindowPos& first = hint.moves.front();
  EXPECT_EQ(first.insertAfter, ZOrder::Bottom);
  EXPECT_EQ(first.cx, 0);
  EXPECT_EQ(first.cy, 0);
  EXPECT_TRUE(first.flags & SWP_HIDEWINDOW);
  EXPECT_FALSE(hint.hideLeftAfterRules);  // a prompt is never hidden, not even on its way out
}

class TopRecorder final : public CTopUIDelegate {
 public:
  void OnScanStarted() override { ++started; }
  void OnScanAnimationEnded() override { ++ended; }
  int started = 0, ended = 0;
};

TEST(PresentationTest, TopWindowWalksFramesZeroTo298AndEndsOnce) {
  TopRecorder d;
  CTopUI top;
  top.SetDelegate(&d);
  ASSERT_TRUE(top.CreateTop(L"TopUI", L"TopUI.xml", 0, L"顶窗口", 0));
  EXPECT_FALSE(top.FindControl(L"eye_hint_label")->IsVisible());
  SendMessage(top.handle(), WM_TOP_START_SCAN);
  EXPECT_EQ(d.started, 1);
  EXPECT_TRUE(HasTimer(top.handle(), kScanTimerId));
  Control* face = top.FindControl(L"face_label");
  std::vector<std::wstring> frames;
  const std::shared_ptr<SkinArchive>& archive = top.GetArchive();  // set once the window exists
  ASSERT_TRUE(archive);
  for (int i = 0; i < 200; ++i) {
    bool was = top.IsScanning();
    top.OnScanTimer();
    if (was) {
      frames.push_back(face->GetBkImage());
      ASSERT_FALSE(archive->Picture(frames.back()).isNull());  // decoded, as a paint would
    }
  }
  ASSERT_EQ(frames.size(), 150u);
  // The ended animation keeps none of its frames decoded but the one still on show.
  for (size_t i = 0; i + 1 < frames.size(); ++i) {
    EXPECT_FALSE(archive->IsPictureCached(frames[i])) << common::WideToUtf8(frames[i]);
  }
  EXPECT_EQ(frames.front(), L"rong/rong_00000.png");
  EXPECT_EQ(frames[1], L"rong/rong_00002.png");
  EXPECT_EQ(frames.back(), L"rong/rong_00298.png");
  EXPECT_EQ(d.ended, 1);
  EXPECT_FALSE(HasTimer(top.handle(), kScanTimerId));

  SendMessage(top.handle(), WM_TOP_SCAN_CONTROL, 0, 1);  // retry restarts
  EXPECT_TRUE(top.IsScanning());
  EXPECT_EQ(top.GetScanFrame(), 0);
  SendMessage(top.handle(), WM_TOP_SCAN_CONTROL, 0, 0);  // stop
  EXPECT_FALSE(top.IsScanning());
  EXPECT_FALSE(HasTimer(top.handle(), kScanTimerId));
  for (int i = 0; i < 200; ++i) top.OnScanTimer();
  EXPECT_EQ(d.ended, 1);
  EXPECT_EQ(d.started, 1);
}

class FloatRecorder final : public CFloatButtonUIDelegate {
 public:
  void OnSwitchLock(bool lock) override { calls.push_back(lock); }
  std::vector<bool> calls;
};

class ParentWindow : public CTavroExamSystemBaseUI {};

TEST(PresentationTest, FloatButtonSitsInItsParentAndTogglesTheLock) {
  ParentWindow browser;
  ASSERT_TRUE(
      browser.CreateCentered(IDW_EXAM_BROWSER, L"MultiTabPageWebBrowserUI", L"MultiTabWebBrowerUI.xml", 0, L""));
  FloatRecorder d;
  CFloatButtonUI f;
  f.SetDelegate(&d);
  ASSERT_TRUE(f.CreateOwned(IDW_FLOAT_BUTTON, L"FloatButtonUI", L"FloatButtonUI.xml", browser.handle(), L"", 0));
  EXPECT_EQ(f.widget()->parentWidget(), browser.widget());
  EXPECT_TRUE(f.GetStyle() & WS_CHILD);
  EXPECT_EQ(f.widget()->pos(), QPoint(GetMainMonitorDPI() * 100 / 96, 0));
  EXPECT_EQ(f.GetClientRect().size(), QSize(200, 50));
  Control* b = f.FindControl(L"foward_btn");
  f.Relayout();
  EXPECT_EQ(b->GetText(), L"切出");
  EXPECT_EQ(b->GetTag(), 0u);
  SimulateClick(b);
  EXPECT_EQ(b->GetText(), L"切入");
  EXPECT_EQ(b->GetTag(), 1u);
  SimulateClick(b);
  EXPECT_EQ(b->GetText(), L"切出");
  EXPECT_EQ(b->GetTag(), 0u);
  EXPECT_EQ(d.calls, (std::vector<bool>{false, true}));
  SendMessage(f.handle(), WM_SYSCOMMAND, SC_CLOSE);
  ProcessPostedMessages();
  EXPECT_TRUE(f.IsAlive());
}

class StartRecorder final : public CStartUIDelegate {
 public:
  void OnStartWindowReady() override { ++ready; }
  void OnStartWindowExit() override { ++exits; }
  int ready = 0, exits = 0;
};

TEST(PresentationTest, StartWindowAsksOnInitAndRetriesOrExitsAfterAFailure) {
  StartRecorder d;
  CStartUI start;
  start.SetDelegate(&d);
  ASSERT_TRUE(start.CreateCentered(IDW_START, L"StartUI", L"StartUI.xml", 0, L""));
  EXPECT_EQ(start.GetWindowRect(), PrimaryScreenRect());
  EXPECT_TRUE(start.IsTopMost());
  ASSERT_TRUE(testsupport::WaitFor([&] { return d.ready == 1; }));
  SendMessage(start.handle(), WM_SYSCOMMAND, SC_CLOSE);
  EXPECT_TRUE(start.IsAlive());

  std::wstring asked;
  {
    PromptAnswerer answer([&](SkinWindow& w) {
      asked = w.FindControl(L"HintContentInfo")->GetText();
      EXPECT_EQ(w.FindControl(L"HintOkBtn")->GetText(), L"是");
      SimulateClick(w, L"HintOkBtn");
    });
    SendMessage(start.handle(), WM_START_RESULT, 0, 0, MakePayload(StartWindowResult{false, L"err"}));
  }
  EXPECT_EQ(asked, L"打开应用失败，是否重试？");
  EXPECT_EQ(d.ready, 2);
  {
    PromptAnswerer answer([&](SkinWindow& w) { SimulateClick(w, L"HintCancleBtn"); });
    SendMessage(start.handle(), WM_START_RESULT, 0, 0, MakePayload(StartWindowResult{false, L"err"}));
  }
  EXPECT_EQ(d.exits, 1);
  EXPECT_TRUE(start.IsAlive());
  SendMessage(start.handle(), WM_START_RESULT, 0, 0, MakePayload(StartWindowResult{true, L""}));
  ASSERT_TRUE(testsupport::WaitFor([&] { return !start.IsAlive(); }));
}

TEST(PresentationTest, AlertShowsItsRecordTakesReplacementsAndClosesWith1) {
  CAppAlertUI alert(AppAlertRecord{L"提醒", L"请保持面部在画面内", L"我知道了", 7});
  ASSERT_TRUE(alert.CreateAlert(L"AppAlertUI", L"AppAlertUI.xml", 0, L""));
  EXPECT_EQ(alert.FindControl(L"title_label")->GetText(), L"提醒");
  EXPECT_EQ(alert.FindControl(L"content_label")->GetToolTip(), L"请保持面部在画面内");
  EXPECT_EQ(alert.FindControl(L"exce_btn")->GetText(), L"我知道了");
  EXPECT_FALSE(alert.IsTopMost());
  EXPECT_EQ(alert.GetWindowRect(), PrimaryScreenRect());
  testsupport::ModalGuard guard(std::chrono::seconds(20));
  QTimer::singleShot(0, [&] {
    PostMessage(alert.handle(), WM_APP_ALERT_UPDATE, 0, 0, MakePayload(AppAlertRecord{L"新提醒", L"内容", L"好的", 8}));
    ProcessPostedMessages();
    EXPECT_EQ(alert.FindControl(L"title_label")->GetText(), L"新提醒");
    EXPECT_EQ(alert.GetRecord().id, 8);
    SendMessage(alert.handle(), WM_SYSCOMMAND, SC_CLOSE);  // ignored
    EXPECT_TRUE(alert.IsAlive());
    alert.Relayout();
    SimulateClick(alert, L"exce_btn");
  });
  EXPECT_EQ(alert.ShowModal(), 1);
}

TEST(PresentationTest, LoadWaitingIsCentredTopMostAndIgnoresSystemClose) {
  Window coordinator;
  coordinator.Create();
  CLoadWaitingUI w;
  ASSERT_TRUE(w.CreateOwned(IDW_LOAD_WAITING, L"LoadWaitingUI", L"LoadWaitingUI.xml", 0, L"", coordinator.handle()));
  EXPECT_TRUE(w.IsTopMost());
  EXPECT_EQ(w.FindControl(L"waiting_label")->GetText(), L"正在打开摄像头,请稍侯。。。。");
  EXPECT_EQ(w.GetWindowRect().center(), PrimaryScreenRect().center());
  SendMessage(w.handle(), WM_SYSCOMMAND, SC_CLOSE);
  EXPECT_TRUE(w.IsAlive());
  SendMessage(w.handle(), WM_CLOSE);  // the coordinator's close still works
  EXPECT_FALSE(w.IsAlive());
}

}  // namespace
