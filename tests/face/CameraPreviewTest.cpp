// The camera picture in a window: frames of the frame thread drawn by the preview control on the
// GUI thread, with a one-pixel white frame, one pending frame at most.
#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FrameWaits.h"
#include "common/Paths.h"
#include "face/CCameraPreviewUI.h"
#include "face/CFaceDetection.h"
#include "face/CameraPreviewTarget.h"
#include "face/CameraTestKit.h"
#include "platform/kit/SkinArchive.h"
#include "platform/kit/SkinWindow.h"
#include "support/TestSupport.h"
#include "support/camera/CameraClips.h"

namespace {

using face::CCameraPreviewUI;
using face::CFaceDetection;

class PreviewWindow : public kit::SkinWindow {
 public:
  std::wstring GetSkinFile() const override { return L"Preview.xml"; }
  std::wstring error;

 protected:
  void OnCreate() override { LoadSkin(&error); }
  kit::Control* CreateControl(const std::wstring& className) override {
    return className == L"CameraPreview" ? new CCameraPreviewUI : nullptr;
  }
};

int Grey(QRgb pixel) { return qGray(pixel); }

class CameraPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    common::SetExeDirForTesting(dir_.wpath());
    // A black window with the picture at (20, 20), 160 x 120.
    testsupport::WriteFile(dir_.File("Preview.xml"),
                           "<Window size=\"200,160\" bkcolor=\"#FF000000\"><VerticalLayout inset=\"20,20,20,20\">"
                           "<CameraPreview name=\"camera\"/></VerticalLayout></Window>");
    CreateWindow();
  }
  void CreateWindow() {
    auto archive = kit::SkinArchive::FromFolder(dir_.wpath());
    ASSERT_TRUE(archive);
    window_->SetArchive(archive);
    ASSERT_TRUE(window_->CreateSkinWindow(0, L"", 0, 0));
    ASSERT_TRUE(window_->GetRoot()) << std::string(window_->error.begin(), window_->error.end());
    window_->ShowWindow(true);
    window_->Relayout();
    preview_ = window_->Find<CCameraPreviewUI>(L"camera");
    ASSERT_TRUE(preview_);
    ASSERT_EQ(preview_->GetPos(), QRect(20, 20, 160, 120));
  }
  void TearDown() override {
    window_.reset();
    testsupport::ClearCameraSettings();
    common::SetExeDirForTesting(L"");
  }
  void UseClip(const std::vector<cv::Mat>& frames) {
    const std::string clip = dir_.File("clip.avi");
    ASSERT_TRUE(testsupport::WriteClip(clip, frames, 25.0));
    testsupport::UseCameraSource(dir_.path(), clip, "open_pause_ms=0\n");
  }
  void Start(CFaceDetection& camera) {
    camera.OpenCamera(0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return camera.GetOpenState() != CFaceDetection::kOpening; }));
    ASSERT_EQ(camera.GetOpenState(), CFaceDetection::kRunning);
  }

  testsupport::TempDir dir_;
  facetest::RecordingLibraries libraries_;
  std::unique_ptr<PreviewWindow> window_ = std::make_unique<PreviewWindow>();
  CCameraPreviewUI* preview_ = nullptr;
};

TEST_F(CameraPreviewTest, MirroredPictureInAWhiteFrame) {
  UseClip(std::vector<cv::Mat>(100, testsupport::HalfDarkFrame()));
  CFaceDetection camera("/", &libraries_);
  Start(camera);
  // Preview off: nothing reaches the control even with a target.
  preview_->AttachAsPreviewTarget();
  ASSERT_TRUE(facetest::FramesLater(camera, 5));
  kit::ProcessPostedMessages();
  EXPECT_EQ(preview_->FramesShown(), 0u);

  camera.SetPreviewEnabled(true);
  ASSERT_TRUE(testsupport::WaitFor([&] { return preview_->FramesShown() >= 2; }));
  EXPECT_EQ(preview_->ShownFrame().size(), cv::Size(159, 119));  // (w - 1) x (h - 1)

  const QImage shot = window_->widget()->grab().toImage();
  const QRect r = preview_->GetPos();
  const int y = r.center().y();
  EXPECT_EQ(Grey(shot.pixel(r.left() - 1, y)), 0);                               // the window around it
  EXPECT_EQ(QColor(shot.pixel(r.left(), y)), QColor(Qt::white));                 // the frame, left
  EXPECT_EQ(QColor(shot.pixel(r.right(), y)), QColor(Qt::white));                // right
  EXPECT_EQ(QColor(shot.pixel(r.center().x(), r.top())), QColor(Qt::white));     // top
  EXPECT_EQ(QColor(shot.pixel(r.center().x(), r.bottom())), QColor(Qt::white));  // bottom
  // Mirrored: the scene's dark left half is on the right.
  EXPECT_NEAR(Grey(shot.pixel(r.left() + 2, y)), 200, 12);
  EXPECT_NEAR(Grey(shot.pixel(r.right() - 2, y)), 15, 12);
  EXPECT_NEAR(Grey(shot.pixel(r.left() + 30, r.top() + 2)), 200, 12);
  EXPECT_NEAR(Grey(shot.pixel(r.right() - 30, r.bottom() - 2)), 15, 12);

  // A closed window's control leaves the target free at the next frame, and a deleted one at once.
  window_->Destroy();
  EXPECT_TRUE(testsupport::WaitFor([] { return !face::CameraPreviewTarget::Instance().IsSet(); }));
  window_ = std::make_unique<PreviewWindow>();
  CreateWindow();
  preview_->AttachAsPreviewTarget();
  EXPECT_TRUE(face::CameraPreviewTarget::Instance().IsSet());
  window_.reset();
  EXPECT_FALSE(face::CameraPreviewTarget::Instance().IsSet());
  camera.Close();
}

// However long the GUI thread is busy, one wake-up and one frame (the latest) wait for it.
TEST_F(CameraPreviewTest, ABusyScreenGetsOneFrameNotAQueue) {
  std::vector<cv::Mat> frames;
  for (int i = 0; i < 200; ++i) frames.push_back(testsupport::NumberedFrame(i));
  UseClip(frames);
  CFaceDetection camera("/", &libraries_);
  Start(camera);
  camera.SetPreviewEnabled(true);
  preview_->AttachAsPreviewTarget();
  ASSERT_TRUE(testsupport::WaitFor([&] { return preview_->FramesShown() >= 1; }));
  const int before = static_cast<int>(testsupport::MeanBrightness(preview_->ShownFrame(), cv::Rect(0, 0, 159, 119)));
  const uint64_t shown = preview_->FramesShown();

  ASSERT_TRUE(facetest::FramesLater(camera, 20));  // 20 frames, nothing delivered
  camera.SetPreviewEnabled(false);
  ASSERT_TRUE(facetest::FramesLater(camera, 2));  // a frame that was being offered is through
  kit::ProcessPostedMessages();
  EXPECT_EQ(preview_->FramesShown(), shown + 1);
  const int after = static_cast<int>(testsupport::MeanBrightness(preview_->ShownFrame(), cv::Rect(0, 0, 159, 119)));
  EXPECT_GE(after - before, 8 * 3);  // a later frame than the one before the wait, not the next one
  kit::ProcessPostedMessages();
  EXPECT_EQ(preview_->FramesShown(), shown + 1);

  // Detached: no more frames come, though preview is on again.
  preview_->DetachPreviewTarget();
  camera.SetPreviewEnabled(true);
  ASSERT_TRUE(facetest::FramesLater(camera, 5));
  kit::ProcessPostedMessages();
  EXPECT_EQ(preview_->FramesShown(), shown + 1);
  camera.Close();
}

}  // namespace
