// The camera with the real face detector and liveness wrappers, on recordings of a real face
// played through [camera] source: what the frame thread hands them is the mirrored picture.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FrameWaits.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "face/CDynamicLiveDetect.h"
#include "face/CFaceDetection.h"
#include "face/CFasterMtcnn.h"
#include "face/FaceLibraries.h"
#include "support/TestSupport.h"
#include "support/camera/CameraClips.h"
#include "support/face/FaceScenes.h"

namespace {

using face::CFaceDetection;

std::string Models() { return testsupport::BinDir() + "models/"; }

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class CameraFaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    common::SetExeDirForTesting(dir_.wpath());
    ASSERT_TRUE(detector_.HasHandle());
    ASSERT_TRUE(liveness_.HasHandle());
  }
  void TearDown() override {
    testsupport::ClearCameraSettings();
    common::SetExeDirForTesting(L"");
  }
  void Source(const std::string& clip) { testsupport::UseCameraSource(dir_.path(), clip, "open_pause_ms=0\n"); }
  // Opens camera 0 with sampling switched on before its first frame is measured.
  void Start(CFaceDetection& camera, bool sampling) {
    camera.OpenCamera(0);
    camera.SetLiveSamplingEnabled(sampling);  // the open's own pauses and read come first
    ASSERT_TRUE(Eventually([&] { return camera.GetOpenState() != CFaceDetection::kOpening; }));
    ASSERT_EQ(camera.GetOpenState(), CFaceDetection::kRunning);
  }
  bool Ended() const {
    return testsupport::ReadFile(common::NativePath(common::LogFilePath(L"carmera.txt"))).find("摄像头连接断开") !=
           std::string::npos;
  }

  testsupport::TempDir dir_;
  CFasterMtcnn detector_{Models()};
  CDynamicLiveDetect liveness_{Models()};
  face::FaceLibraries libraries_{&detector_, &liveness_};
};

TEST_F(CameraFaceTest, BlinkClipThroughTheCameraIsALiveAction) {
  Source(testsupport::WriteBlinkClip(dir_.path()));
  CFaceDetection camera("/", &libraries_);
  Start(camera, true);
  ASSERT_TRUE(Eventually([&] { return Ended(); }));
  EXPECT_GE(liveness_.RecordCount(), 30u);  // nearly every frame of the clip measured
  EXPECT_TRUE(libraries_.EvaluateLiveAction());
  EXPECT_EQ(liveness_.RecordCount(), 0u);
}

// A photograph held up to the camera never passes, and switching sampling off empties the records
// once: a record added afterwards stays.
TEST_F(CameraFaceTest, PhotoClipNeverPassesAndSamplingOffClearsOnce) {
  Source(testsupport::WritePhotoClip(dir_.path(), 4));
  CFaceDetection camera("/", &libraries_);
  Start(camera, true);
  ASSERT_TRUE(Eventually([&] { return liveness_.RecordCount() >= 20; }));
  EXPECT_FALSE(libraries_.EvaluateLiveAction());
  EXPECT_GE(liveness_.RecordCount(), 20u);  // a failed judgement keeps them
  camera.SetLiveSamplingEnabled(false);
  ASSERT_TRUE(Eventually([&] { return liveness_.RecordCount() == 0; }));
  liveness_.AddRecord(CDynamicLiveDetect::EmptyRecord());
  ASSERT_TRUE(facetest::FramesLater(camera, 5));  // several more frames
  EXPECT_EQ(liveness_.RecordCount(), 1u);
  camera.Close();
}

// The face check sees the mirrored frame: a face just left of the accepted band in the scene is
// inside it once mirrored, and one inside it in the scene is outside.
TEST_F(CameraFaceTest, FaceCheckRunsOnTheMirroredFrame) {
  struct Case {
    int sceneX;
    bool expected;
  };
  for (const Case c : {Case{190, true}, Case{290, false}}) {
    SCOPED_TRACE(c.sceneX);
    const std::string clip = dir_.File("face" + std::to_string(c.sceneX) + ".avi");
    ASSERT_TRUE(testsupport::WriteClip(clip, std::vector<cv::Mat>(50, testsupport::FaceScene(c.sceneX, 150)), 25.0));
    Source(clip);
    CFaceDetection camera("/", &libraries_);
    Start(camera, false);
    ASSERT_TRUE(Eventually([&] { return !camera.CopyCurrentFrame().empty(); }));
    EXPECT_EQ(camera.CheckCurrentFrame(), c.expected);
    camera.Close();
  }
}

}  // namespace
