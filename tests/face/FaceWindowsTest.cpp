// The face windows driven by control name: which delegate operation each button calls, what
// they show, the camera list's double-press rule, the monitor window's place and timers, the face
// window's instructions, camera picture and result codes.
#include <gtest/gtest.h>

#include <functional>

#include "face/CCameraCheckUI.h"
#include "face/CCameraListUI.h"
#include "face/CCameraPreviewUI.h"
#include "face/CCollectHintUI.h"
#include "face/CCollectUserFaceInfoUI.h"
#include "face/COpenCameraHintUI.h"
#include "face/CFaceMonitorUI.h"
#include "face/CameraPreviewTarget.h"
#include "common/Paths.h"
#include "platform/kit/Controls.h"
#include "support/kit/ModalWindowWatch.h"
#include "support/FakeDesktop.h"
#include "support/TestSupport.h"
#include "support/kit/ModalGuard.h"
#include "support/kit/SkinTestDriver.h"
#include "ui/CTopUI.h"
#include "ui/WindowIds.h"

namespace {

using namespace face;
using kit::SimulateClick;

class Calls {
 public:
  void Add(std::string c) { calls.push_back(std::move(c)); }
  std::vector<std::string> calls;
};

class HintRecorder final : public CCameraCheckUIDelegate,
                           public CCameraListDelegate,
                           public COpenCameraHintUIDelegate,
                           public CCollectHintUIDelegate,
                           public CFaceMonitorUIDelegate,
                           public CCollectUserFaceInfoUIDelegate,
                           public Calls {
 public:
  void OnRetryCameras() override { Add("OnRetryCameras"); }
  void OnCameraCheckDone() override { Add("OnCameraCheckDone"); }
  void OnCameraCheckCancelled() override { Add("OnCameraCheckCancelled"); }
  void OnCameraChosen(int index) override { Add("OnCameraChosen " + std::to_string(index)); }
  void OnCameraListClosed(bool ok) override { Add("OnCameraListClosed " + std::to_string(ok)); }
  void OnOpenCameraCancelled() override { Add("OnOpenCameraCancelled"); }
  void OnOpenCameraSkipped() override { Add("OnOpenCameraSkipped"); }
  void OnOpenCameraRetry() override { Add("OnOpenCameraRetry"); }
  void OnHintCancelled() override { Add("OnHintCancelled"); }
  void OnHintChangeCamera() override { Add("OnHintChangeCamera"); }
  void OnHintRetry() override { Add("OnHintRetry"); }
  void OnStartPreview() override { Add("OnStartPreview"); }
  void OnStartMonitor() override { Add("OnStartMonitor"); }
  void OnStartScreenCapture() override { Add("OnStartScreenCapture"); }
  void OnCollectWindowClosed(int code) override { Add("OnCollectWindowClosed " + std::to_string(code)); }
  void OnCheckCameras() override { Add("OnCheckCameras"); }
  void OnOpenCamera() override { Add("OnOpenCamera"); }
};

bool Shown(kit::SkinWindow& w, const wchar_t* name) {
  kit::Control* c = w.FindControl(name);
  return c && c->IsVisibleInTree();
}

// Each button of a hint window calls its operation once and closes the window.
template <typename Window>
void ExpectButtons(const std::function<std::unique_ptr<Window>()>& make, int id, const wchar_t* layout,
                   const std::vector<std::pair<const wchar_t*, const char*>>& buttons, HintRecorder& recorder) {
  for (const auto& [button, call] : buttons) {
    SCOPED_TRACE(call);
    recorder.calls.clear();
    std::unique_ptr<Window> w = make();
    w->SetDelegate(&recorder);
    ASSERT_TRUE(w->CreateCentered(id, L"HintWindow", layout, 0, L""));
    w->Relayout();
    EXPECT_EQ(w->GetClientRect().size(), QSize(680, 400));
    ASSERT_TRUE(SimulateClick(*w, button));
    kit::ProcessPostedMessages();
    EXPECT_EQ(recorder.calls, std::vector<std::string>{call});
    EXPECT_FALSE(w->IsAlive());
  }
}

TEST(FaceHintWindows, EveryButtonCallsItsOperationAndCloses) {
  HintRecorder r;
  ExpectButtons<CCameraCheckUI>([] { return std::make_unique<CCameraCheckUI>(); }, ui::IDW_CAMERA_CHECK,
                                L"CameraCheckUI.xml",
                                {{L"retry_btn", "OnRetryCameras"},
                                 {L"jump_btn", "OnCameraCheckDone"},
                                 {L"hint_close_btn", "OnCameraCheckCancelled"}},
                                r);
  ExpectButtons<COpenCameraHintUI>([] { return std::make_unique<COpenCameraHintUI>(); }, ui::IDW_OPEN_CAMERA_HINT,
                                   L"OpenCameraHintUI.xml",
                                   {{L"hint_close_btn", "OnOpenCameraCancelled"},
                                    {L"collect_cancle_btn", "OnOpenCameraSkipped"},
                                    {L"collect_retry_btn", "OnOpenCameraRetry"}},
                                   r);
  ExpectButtons<CCollectHintUI>([] { return std::make_unique<CCollectHintUI>(false); }, ui::IDW_COLLECT_HINT,
                                L"CollectHintUI.xml",
                                {{L"hint_close_btn", "OnHintCancelled"},
                                 {L"collect_cancle_btn", "OnHintCancelled"},
                                 {L"collect_retry_btn", "OnHintRetry"}},
                                r);
  ExpectButtons<CCollectHintUI>([] { return std::make_unique<CCollectHintUI>(true); }, ui::IDW_COLLECT_HINT,
                                L"CollectHintUI.xml", {{L"collect_return_btn", "OnHintChangeCamera"}}, r);
}

TEST(FaceHintWindows, TimeOutHintOffersCancelForOneCameraAndChangeForSeveral) {
  HintRecorder r;
  for (bool several : {false, true}) {
    CCollectHintUI w(several);
    w.SetDelegate(&r);
    ASSERT_TRUE(w.CreateCentered(ui::IDW_COLLECT_HINT, L"CollectHintUI", L"CollectHintUI.xml", 0, L""));
    w.Relayout();
    EXPECT_EQ(Shown(w, L"collect_cancle_btn"), !several);
    EXPECT_EQ(Shown(w, L"collect_return_btn"), several);
    EXPECT_TRUE(Shown(w, L"collect_retry_btn"));
    // A press on a hidden button does nothing.
    EXPECT_FALSE(SimulateClick(w, several ? L"collect_cancle_btn" : L"collect_return_btn") && !r.calls.empty());
    w.Close();
    kit::ProcessPostedMessages();
  }
}

TEST(FaceHintWindows, CameraListChoosesOnceUntilTheResultAndKeepsTheListAfterAFailure) {
  HintRecorder r;
  CCameraListUI w({"Integrated Camera", "USB 摄像头"});
  w.SetDelegate(&r);
  ASSERT_TRUE(w.CreateCentered(ui::IDW_CAMERA_LIST, L"CameraListUI", L"CameraListUI.xml", 0, L""));
  w.Relayout();
  auto* list = w.Find<kit::List>(L"camera_list_layout");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2);
  kit::Control* second = list->GetItemAt(1);
  EXPECT_EQ(second->GetTag(), 1u);
  EXPECT_EQ(second->FindControl(L"camera_name_label")->GetText(), L"USB 摄像头");
  EXPECT_EQ(second->FindControl(L"camera_name_label")->GetToolTip(), L"USB 摄像头");
  EXPECT_TRUE(dynamic_cast<kit::Option*>(list->GetItemAt(0)->FindControl(L"SelectOpt"))->IsSelected());

  ASSERT_TRUE(SimulateClick(w, L"camera_ok_btn"));
  SimulateClick(w, L"camera_ok_btn");  // the second press of a double press
  EXPECT_EQ(r.calls, std::vector<std::string>{"OnCameraChosen 0"});
  EXPECT_FALSE(w.FindControl(L"camera_ok_btn")->IsEnabled());
  EXPECT_FALSE(w.FindControl(L"camera_cancle_btn")->IsEnabled());

  // Not opened: the prompt, then the list again with its buttons.
  std::wstring prompt;
  {
    testsupport::ModalGuard guard(std::chrono::seconds(20));
    {
      testsupport::ModalWindowWatch answer([&](kit::SkinWindow& hint) {
        if (hint.GetWindowClassName() != L"HintUI") return;
        kit::Control* content = hint.FindControl(L"HintContentInfo");
        prompt = content ? content->GetText() : L"";
        SimulateClick(hint, L"HintOnlyOkBtn");
      });
      kit::SendMessage(w.handle(), WM_CAMERA_LIST_RESULT, 0);
    }
    EXPECT_FALSE(guard.Fired());
  }
  EXPECT_EQ(prompt, L"摄像头打开失败");
  EXPECT_TRUE(w.IsAlive());
  EXPECT_TRUE(w.FindControl(L"camera_ok_btn")->IsEnabled());
  EXPECT_TRUE(w.FindControl(L"camera_cancle_btn")->IsEnabled());

  ASSERT_TRUE(SimulateClick(second->FindControl(L"SelectOpt")));
  ASSERT_TRUE(SimulateClick(w, L"camera_ok_btn"));
  EXPECT_EQ(r.calls.back(), "OnCameraChosen 1");
  kit::SendMessage(w.handle(), WM_CAMERA_LIST_RESULT, 1);
  kit::ProcessPostedMessages();
  EXPECT_EQ(r.calls.back(), "OnCameraListClosed 1");
  EXPECT_FALSE(w.IsAlive());

  r.calls.clear();
  CCameraListUI closing({"a", "b"});
  closing.SetDelegate(&r);
  ASSERT_TRUE(closing.CreateCentered(ui::IDW_CAMERA_LIST, L"CameraListUI", L"CameraListUI.xml", 0, L""));
  closing.Relayout();
  ASSERT_TRUE(SimulateClick(closing, L"camera_list_close_btn"));
  kit::ProcessPostedMessages();
  EXPECT_EQ(r.calls, std::vector<std::string>{"OnCameraListClosed 0"});
  EXPECT_FALSE(closing.IsAlive());
}

TEST(FaceMonitorWindow, RightEdgeTimersByIntervalAndCalculatorsClosedAtTheEnd) {
  HintRecorder r;
  testsupport::FakeDesktop desktop;
  const desktop::WindowId calculator = desktop.AddWindow("计算器");
  const desktop::WindowId gnome = desktop.AddWindow("Calculator");
  const desktop::WindowId other = desktop.AddWindow("Editor");
  {
    CFaceMonitorUI w(desktop, 0, 5000);  // face monitoring interval 0: its timer stays stopped
    w.SetDelegate(&r);
    ASSERT_TRUE(w.CreateOwned(ui::IDW_FACE_MONITOR, L"FaceMonitorUI", L"FaceMonitorUI.xml", 0, L"", 0));
    kit::ProcessPostedMessages();  // "windowinit"
    EXPECT_EQ(w.GetClientRect().size(), QSize(214, 160));
    EXPECT_EQ(w.GetWindowRect().topLeft(), QPoint(kit::PrimaryScreenRect().width() - 214, 100));
    EXPECT_TRUE(w.IsTopMost());
    EXPECT_EQ(r.calls, std::vector<std::string>{"OnStartPreview"});
    EXPECT_FALSE(kit::HasTimer(w.handle(), kMonitorTimerId));
    EXPECT_TRUE(kit::HasTimer(w.handle(), kScreenCaptureTimerId));

    kit::SendMessage(w.handle(), kit::WM_TIMER, kScreenCaptureTimerId);
    EXPECT_EQ(r.calls.back(), "OnStartScreenCapture");
    kit::SendMessage(w.handle(), ui::WM_FACE_MONITOR_INTERVAL, 0, 2000);
    EXPECT_TRUE(kit::HasTimer(w.handle(), kMonitorTimerId));
    EXPECT_EQ(w.MonitorInterval(), 2000);
    kit::SendMessage(w.handle(), kit::WM_TIMER, kMonitorTimerId);
    EXPECT_EQ(r.calls.back(), "OnStartMonitor");
    kit::SendMessage(w.handle(), ui::WM_FACE_MONITOR_INTERVAL, 1, 0);
    EXPECT_FALSE(kit::HasTimer(w.handle(), kScreenCaptureTimerId));

    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("face_collect_3.jpg"), "x");
    kit::PostMessage(w.handle(), WM_MONITOR_PICTURE, 0, 0, kit::MakePayload(dir.wpath() + L"face_collect_3.jpg"));
    kit::PostMessage(w.handle(), WM_MONITOR_PICTURE, 0, 0, kit::MakePayload(dir.wpath() + L"missing.jpg"));
    kit::ProcessPostedMessages();
    EXPECT_EQ(w.FindControl(L"show_img_vlayout")->GetBkImage(), dir.wpath() + L"face_collect_3.jpg");
    EXPECT_FALSE(desktop.windows[calculator].askedToClose);
    w.Close();
    kit::ProcessPostedMessages();
  }
  EXPECT_TRUE(desktop.windows[calculator].askedToClose);
  EXPECT_TRUE(desktop.windows[gnome].askedToClose);
  EXPECT_FALSE(desktop.windows[other].askedToClose);
}

class FaceWindow : public ::testing::Test {
 protected:
  void SetUp() override { common::SetExeDirForTesting(dir_.wpath()); }
  void TearDown() override { common::SetExeDirForTesting(L""); }
  testsupport::TempDir dir_;
  HintRecorder r_;
};

TEST_F(FaceWindow, NameInstructionsCameraPictureAndResultCodes) {
  // The instructions file as the platform's installer writes it: UTF-16 with a byte-order mark.
  std::u16string ini = u"\xFEFF[info]\r\nfield_count=3\r\nfield_1=请正对摄像头\r\nfield_2=\r\nfield_3=眨眨眼\r\n";
  testsupport::WriteFile(dir_.File("face_check_config.ini"),
                         std::string(reinterpret_cast<const char*>(ini.data()), ini.size() * 2));
  struct Case {
    std::function<void(CCollectUserFaceInfoUI&)> end;
    std::string call;
  };
  const Case cases[] = {
      {[](CCollectUserFaceInfoUI& w) { kit::PostMessage(w.handle(), WM_FACE_RESULT, 0, 4); },
       "OnCollectWindowClosed 4"},
      {[](CCollectUserFaceInfoUI& w) { kit::PostMessage(w.handle(), WM_FACE_RESULT_ALT, 0, 5); },
       "OnCollectWindowClosed 5"},
      {[](CCollectUserFaceInfoUI& w) { kit::PostMessage(w.handle(), WM_FACE_CLOSE_CODE, 2); },
       "OnCollectWindowClosed 2"},
      {[](CCollectUserFaceInfoUI& w) { SimulateClick(w, L"CollectDataClosebtn"); }, "OnCollectWindowClosed 0"},
      {[](CCollectUserFaceInfoUI& w) { kit::SendMessage(w.handle(), kit::WM_SYSCOMMAND, kit::SC_CLOSE); },
       "OnCollectWindowClosed 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    r_.calls.clear();
    CCollectUserFaceInfoUI w(L"张三");
    w.SetDelegate(&r_);
    ASSERT_TRUE(w.CreateCentered(ui::IDW_FACE_COLLECT, L"CollectUserFaceInfoUI", L"CollectDataUI.xml", 0, L""));
    kit::ProcessPostedMessages();  // "windowinit"
    w.Relayout();
    // 1300 x 700 where the screen has room, else fitted to it: wholly on the screen, close button
    // included.
    const QRect screen = kit::PrimaryScreenRect();
    EXPECT_EQ(w.GetClientRect().size(), QSize(std::min(1300, screen.width()), std::min(700, screen.height())));
    EXPECT_TRUE(screen.contains(w.GetWindowRect())) << "the face window reaches off the screen";
    EXPECT_EQ(w.FindControl(L"uname_label")->GetText(), L"张三");
    auto* list = w.Find<kit::List>(L"check_value_list");
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetItemAt(0)->FindControl(L"info_label")->GetText(), L"请正对摄像头");
    EXPECT_EQ(list->GetItemAt(1)->FindControl(L"info_label")->GetText(), L"眨眨眼");
    // The camera picture is in the picture area, and the camera paints there.
    ASSERT_NE(w.Preview(), nullptr);
    EXPECT_EQ(dynamic_cast<CCameraPreviewUI*>(w.FindControl(L"show_face_hlayout")), w.Preview());
    EXPECT_GT(w.Preview()->GetWidth(), 600);
    EXPECT_TRUE(w.Preview()->IsPreviewTarget());
    EXPECT_EQ(r_.calls, std::vector<std::string>{"OnCheckCameras"});
    kit::SendMessage(w.handle(), WM_FACE_START_CAMERA);
    EXPECT_EQ(r_.calls.back(), "OnOpenCamera");

    c.end(w);
    kit::ProcessPostedMessages();
    EXPECT_EQ(r_.calls.back(), c.call);
    EXPECT_EQ(std::count(r_.calls.begin(), r_.calls.end(), c.call), 1);
    EXPECT_FALSE(w.IsAlive());
    EXPECT_FALSE(CameraPreviewTarget::Instance().IsSet());
  }
}

TEST_F(FaceWindow, TheOverlayLiesOverThePictureAreaAndShowsTheEyeHintOnRequest) {
  CCollectUserFaceInfoUI w(L"张三");
  w.SetDelegate(&r_);
  ASSERT_TRUE(w.CreateCentered(ui::IDW_FACE_COLLECT, L"CollectUserFaceInfoUI", L"CollectDataUI.xml", 0, L""));
  ui::CTopUI top;
  ASSERT_TRUE(top.CreateTop(L"TopUI", L"TopUI.xml", w.handle(), L"顶窗口", 0));
  kit::ProcessPostedMessages();
  w.Relayout();
  w.PlaceOverlay();
  ASSERT_EQ(w.Overlay(), top.handle());
  const QRect area = w.Preview()->GetPos().translated(w.GetWindowRect().topLeft());
  EXPECT_LE((top.GetWindowRect().center() - area.center()).manhattanLength(), 2)  // centre rounding
      << top.GetWindowRect().x() << "," << top.GetWindowRect().y() << " over " << area.x() << "," << area.y();
  EXPECT_TRUE(top.IsVisible());
  EXPECT_FALSE(top.FindControl(L"eye_hint_label")->IsVisible());
  kit::PostMessage(top.handle(), ui::WM_TOP_EYE_HINT, 0, 1);
  kit::ProcessPostedMessages();
  EXPECT_TRUE(top.FindControl(L"eye_hint_label")->IsVisible());
  kit::PostMessage(top.handle(), ui::WM_TOP_EYE_HINT, 0, 0);
  kit::ProcessPostedMessages();
  EXPECT_FALSE(top.FindControl(L"eye_hint_label")->IsVisible());
}

}  // namespace
