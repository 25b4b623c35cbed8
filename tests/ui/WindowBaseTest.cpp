// The window base: creation forms, end report, refusal to hide, keys and double clicks that do
// nothing, caption dragging by class, and the two failure rows of the skin load.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/kit/MessageBox.h"
#include "platform/kit/Resource.h"
#include "support/kit/SkinTestDriver.h"
#include "support/TestSupport.h"
#include "ui/CTavroExamSystemBaseUI.h"
#include "ui/WindowIds.h"

namespace {

using namespace kit;
using namespace ui;

// Stands in for the coordinator: records what is posted to it.
class Recorder : public Window {
 public:
  std::intptr_t HandleMessage(Message& msg) override {
    if (msg.id == WM_WINDOW_DESTROYED) destroyed.push_back({msg.wParam, msg.lParam});
    return Window::HandleMessage(msg);
  }
  std::vector<std::pair<std::uintptr_t, std::intptr_t>> destroyed;
};

class TestWindow : public CTavroExamSystemBaseUI {
 public:
  void OnClick(NotifyMsg& msg) override { clicks.push_back(msg.sender->GetName()); }
  std::vector<std::wstring> clicks;
};

// The kit's own default (no base rules) shows that the base is what stops these.
class PlainWindow : public SkinWindow {
 public:
  std::wstring GetSkinFile() const override { return L"CameraCheckUI.xml"; }
  int OnNcHitTest(QPoint pt) override { return CaptionHitTest(*this, pt); }
};

TEST(WindowBaseTest, CenteredWindowReportsItsEndToTheNotifyWindow) {
  Recorder coordinator;
  coordinator.Create();
  auto* w = new TestWindow;
  Handle h = w->CreateCentered(IDW_CAMERA_CHECK, L"CameraCheckUI", L"CameraCheckUI.xml", coordinator.handle(), L"");
  ASSERT_NE(h, 0u);
  EXPECT_TRUE(w->IsVisible());
  EXPECT_EQ(w->GetWindowClassName(), L"CameraCheckUI");
  EXPECT_EQ(w->GetClientRect().size(), QSize(680, 400));
  QRect screen = PrimaryScreenRect();
  EXPECT_EQ(w->GetWindowRect().center().x(), screen.center().x());
  w->Close(1);
  ASSERT_TRUE(testsupport::WaitFor([&] { return !coordinator.destroyed.empty(); }));
  EXPECT_EQ(coordinator.destroyed[0].first, static_cast<std::uintptr_t>(IDW_CAMERA_CHECK));
  EXPECT_EQ(coordinator.destroyed[0].second, 0);
  delete w;  // the coordinator's part
}

TEST(WindowBaseTest, OwnedTopAndAlertFormsReportAsTheTableSays) {
  Recorder coordinator, owner;
  coordinator.Create();
  owner.Create();
  {
    TestWindow w;
    ASSERT_TRUE(w.CreateOwned(IDW_FACE_MONITOR, L"FaceMonitorUI", L"FaceMonitorUI.xml", 0, L"", owner.handle()));
    w.Destroy();
  }
  {
    TestWindow top;
    ASSERT_TRUE(top.CreateTop(L"TopUI", L"TopUI.xml", 0, L"顶窗口", coordinator.handle()));
    EXPECT_FALSE(top.IsVisible());  // the creator does not show it
    EXPECT_EQ(top.GetWindowId(), IDW_TOP);
    top.Destroy();
  }
  {
    TestWindow alert;
    ASSERT_TRUE(alert.CreateAlert(L"AppAlertUI", L"AppAlertUI.xml", 0, L""));
    EXPECT_EQ(alert.GetWindowId(), IDW_APP_ALERT);
    EXPECT_EQ(alert.GetNotifyWindow(), 0u);
    alert.Destroy();
  }
  ProcessPostedMessages();
  ASSERT_EQ(owner.destroyed.size(), 1u);
  EXPECT_EQ(owner.destroyed[0].first, static_cast<std::uintptr_t>(IDW_FACE_MONITOR));
  ASSERT_EQ(coordinator.destroyed.size(), 1u);
  EXPECT_EQ(coordinator.destroyed[0].first, static_cast<std::uintptr_t>(IDW_TOP));
}

TEST(WindowBaseTest, HideRequestsAreRefusedWhileKeepVisibleIsSet) {
  TestWindow w;
  ASSERT_TRUE(w.CreateCentered(IDW_START, L"StartUI", L"CameraCheckUI.xml", 0, L""));
  ::testing::internal::CaptureStderr();  // the debugger output of this platform
  w.ShowWindow(false);
  EXPECT_TRUE(w.IsVisible());
  w.SetWindowPos(ZOrder::None, 10, 20, 300, 200, SWP_HIDEWINDOW | SWP_NOZORDER);
  std::string debug = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(w.IsVisible());
  EXPECT_EQ(w.GetWindowRect(), QRect(10, 20, 300, 200));  // the rest of the request goes ahead
  const std::string line = "CTavroExamSystemBaseUI::HandleMessage | 正在隐藏窗口！已拒绝！\r\n";
  size_t count = 0;
  for (size_t at = debug.find(line); at != std::string::npos; at = debug.find(line, at + 1)) ++count;
  EXPECT_EQ(count, 2u) << debug;
  w.SetKeepVisible(false);
  w.ShowWindow(false);
  EXPECT_FALSE(w.IsVisible());
}

TEST(WindowBaseTest, EscapeEnterAndAltF4ChangeNothing) {
  TestWindow w;
  ASSERT_TRUE(w.CreateCentered(IDW_CAMERA_CHECK, L"CameraCheckUI", L"CameraCheckUI.xml", 0, L""));
  Control* retry = w.FindControl(L"retry_btn");
  retry->SetFocus();
  SimulateKey(w, Qt::Key_Escape);
  SimulateKey(w, Qt::Key_Return);
  SimulateKey(w, Qt::Key_F4, Qt::AltModifier);
  ProcessPostedMessages();
  EXPECT_TRUE(w.IsAlive());
  EXPECT_TRUE(w.clicks.empty());

  PlainWindow plain;  // the same keys without the base's filter
  ASSERT_TRUE(plain.CreateSkinWindow(0, L"", 0, 0));
  plain.ShowWindow(true);
  SimulateKey(plain, Qt::Key_Escape);
  ProcessPostedMessages();
  EXPECT_FALSE(plain.IsAlive());
}

TEST(WindowBaseTest, DoubleClickOnTheCaptionNeverMaximises) {
  TestWindow w;
  ASSERT_TRUE(w.CreateCentered(IDW_CAMERA_CHECK, L"CameraCheckUI", L"CameraCheckUI.xml", 0, L""));
  w.Relayout();
  QPoint caption(100, 25);  // the title label, inside the 50-pixel caption
  ASSERT_EQ(CaptionHitTest(w, caption), HTCAPTION);
  QRect before = w.GetWindowRect();
  SimulateDoubleClick(w, caption);
  EXPECT_FALSE(w.IsZoomed());
  EXPECT_EQ(w.GetWindowRect(), before);

  PlainWindow plain;
  ASSERT_TRUE(plain.CreateSkinWindow(0, L"", 0, 0));
  plain.ShowWindow(true);
  plain.Relayout();
  SimulateDoubleClick(plain, caption);
  EXPECT_TRUE(plain.IsZoomed());
}

TEST(WindowBaseTest, CaptionDragsByLabelsNeverByButtonsOrEdits) {
  TestWindow w;
  ASSERT_TRUE(w.CreateCentered(IDW_CAPTCHA, L"IdentifyUI", L"CameraCheckUI.xml", 0, L""));
  w.Relayout();
  QRect close = w.FindControl(L"hint_close_btn")->GetPos();
  EXPECT_EQ(CaptionHitTest(w, close.center()), HTCLIENT);
  EXPECT_EQ(CaptionHitTest(w, QPoint(100, 25)), HTCAPTION);
  EXPECT_EQ(CaptionHitTest(w, QPoint(100, 300)), HTCLIENT);  // below the caption

  TestWindow login;
  ASSERT_TRUE(login.CreateCentered(IDW_LOGIN, L"LoginUI", L"UserLogin.xml", 0, L""));
  login.Relayout();
  EXPECT_EQ(CaptionHitTest(login, login.FindControl(L"LogoutBtn")->GetPos().center()), HTCLIENT);
  EXPECT_EQ(CaptionHitTest(login, QPoint(100, 30)), HTCAPTION);  // the picture column
}

TEST(WindowBaseTest, MissingOrEmptySkinArchiveGivesABlankWindowThatStaysOpen) {
  ResourceBytes saved = FindResource(kSkinResourceName, kSkinResourceType);
  ASSERT_TRUE(saved);
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty resource" : "no resource");
    if (empty) RegisterResource(kSkinResourceName, kSkinResourceType, saved.data, 0);
    else UnregisterResource(kSkinResourceName, kSkinResourceType);
    SkinArchive::ResetDefault();
    {
      TestWindow w;
      Handle h = w.CreateCentered(IDW_START, L"StartUI", L"StartUI.xml", 0, L"");
      EXPECT_NE(h, 0u);
      EXPECT_TRUE(w.IsAlive());
      EXPECT_EQ(w.GetRoot(), nullptr);
      EXPECT_EQ(w.FindControl(L"start_bg"), nullptr);
      ProcessPostedMessages();
      EXPECT_TRUE(IsWindow(h));
    }
  }
  RegisterResource(kSkinResourceName, kSkinResourceType, saved.data, saved.size);
  SkinArchive::ResetDefault();
}

// A layout that cannot be built ends the process, as the platform's skin load does.
TEST(WindowBaseDeathTest, BrokenLayoutEndsTheProgramWithCode1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("Broken.xml"), "<Window size=\"10,10\"><VerticalLayout><Label></Window>");
  EXPECT_EXIT(
      {
        // The box the candidate would see, printed as it is answered (the process ends after it).
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [] {
          for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible()) continue;
            std::fprintf(stderr, "box:%ls|%ls|%d\n", box->text().toStdWString().c_str(),
                         box->windowTitle().toStdWString().c_str(), box->icon() == QMessageBox::Critical);
            box->done(QMessageBox::Ok);
          }
        });
        look.start(5);
        SetResourceType(kResourceFile);
        SetResourcePath(dir.wpath());
        SkinArchive::ResetDefault();
        TestWindow w;
        w.CreateCentered(IDW_LOGIN, L"LoginUI", L"Broken.xml", 0, L"");
      },
      ::testing::ExitedWithCode(1), "box:加载资源文件失败\\|Duilib\\|1");
}

}  // namespace
