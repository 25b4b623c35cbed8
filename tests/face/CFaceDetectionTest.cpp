#include "face/CFaceDetection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "FrameWaits.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Strings.h"
#include "face/CameraTestKit.h"
#include "face/JpegReader.h"
#include "platform/devices/CameraCapture.h"
#include "platform/devices/CameraModule.h"
#include "platform/devices/VideoCaptureDevices.h"
#include "support/TestSupport.h"
#include "support/camera/CameraClips.h"

namespace {

using face::CFaceDetection;
using facetest::CaptureJournal;
using facetest::JournalFactory;
using facetest::RecordingLibraries;
using testsupport::MeanBrightness;
using testsupport::NumberedFrame;

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override { common::SetExeDirForTesting(dir_.wpath()); }
  void TearDown() override {
    testsupport::ClearCameraSettings();
    common::SetExeDirForTesting(L"");
  }

  // [camera] source = a clip of frames; pauses of pauseMs between candidates.
  std::string UseClip(const std::vector<cv::Mat>& frames, double fps = 25.0, int pauseMs = 0) {
    const std::string clip = dir_.File("clip.avi");
    EXPECT_TRUE(testsupport::WriteClip(clip, frames, fps));
    testsupport::UseCameraSource(dir_.path(), clip, "open_pause_ms=" + std::to_string(pauseMs) + "\n");
    return clip;
  }
  static std::vector<cv::Mat> Frames(int count) {
    std::vector<cv::Mat> frames;
    for (int i = 0; i < count; ++i) frames.push_back(NumberedFrame(i));
    return frames;
  }
  std::string CameraLog() const {
    return testsupport::ReadFile(common::NativePath(common::LogFilePath(L"carmera.txt")));
  }
  // Waits without a Qt loop: the camera code posts nothing here.
  static bool Eventually(const std::function<bool()>& condition,
                         std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  static bool Opened(const CFaceDetection& camera) {
    return Eventually([&] { return camera.GetOpenState() != CFaceDetection::kOpening; });
  }
  static bool NoSecondCamera() { return devices::ListVideoCaptureDevices().size() < 2; }

  testsupport::TempDir dir_;
  RecordingLibraries libraries_;
  CaptureJournal journal_;
};

TEST_F(CameraTest, ClipThroughTheSourceSettingRunsTheFrameThread) {
  UseClip(Frames(100));
  CFaceDetection camera("/", &libraries_, JournalFactory(journal_));
  EXPECT_FALSE(camera.CheckCurrentFrame());  // no frame yet: the detector is not asked
  camera.OpenCamera(0);
  ASSERT_TRUE(Opened(camera));
  EXPECT_EQ(camera.GetOpenState(), CFaceDetection::kRunning);
  EXPECT_EQ(libraries_.created.load(), 1);
  EXPECT_EQ(journal_.TriedValues(), std::vector<int>{0});  // the index itself worked
  EXPECT_EQ(camera.RememberedOpenValue(), 0);
  EXPECT_EQ(camera.GetMatDelay(), 40);  // 25 frames a second
  EXPECT_NE(CameraLog().find("m_curCapture.open success,index:0\r\n"), std::string::npos);

  ASSERT_TRUE(Eventually([&] { return !camera.CopyCurrentFrame().empty(); }));
  const cv::Mat frame = camera.CopyCurrentFrame();
  EXPECT_EQ(frame.size(), cv::Size(320, 240));
  EXPECT_EQ(frame.type(), CV_8UC3);
  // The frame thread goes on: later frames of the clip (brighter) replace the first.
  ASSERT_TRUE(Eventually([&] { return MeanBrightness(camera.CopyCurrentFrame(), cv::Rect(0, 0, 320, 240)) > 70; }));

  // The face check runs on a grey copy of the current frame and answers what the detector says.
  EXPECT_TRUE(camera.CheckCurrentFrame());
  libraries_.faceAnswer = false;
  EXPECT_FALSE(camera.CheckCurrentFrame());
  {
    std::lock_guard<std::mutex> lock(libraries_.mutex);
    ASSERT_EQ(libraries_.faceFrames.size(), 2u);
    EXPECT_EQ(libraries_.faceFrames[0].type(), CV_8UC1);
    EXPECT_EQ(libraries_.faceFrames[0].size(), cv::Size(320, 240));
    EXPECT_TRUE(libraries_.faceFrames[0].isContinuous());
  }
  EXPECT_EQ(libraries_.samples.load(), 0);  // sampling was never on
  camera.Close();
  EXPECT_EQ(libraries_.clears.load(), 0);
}

// Each candidate that opens without frames is read 5 times, followed by a pause; every candidate
// is tried, and the open fails.
TEST_F(CameraTest, SourceWithoutFramesCostsFiveReadsPerCandidate) {
  const std::string clip = dir_.File("empty.avi");
  ASSERT_TRUE(testsupport::WriteEmptyClip(clip, 320, 240, 25.0));
  testsupport::UseCameraSource(dir_.path(), clip, "open_pause_ms=100\n");
  CFaceDetection camera("/", &libraries_, JournalFactory(journal_));
  const auto start = std::chrono::steady_clock::now();
  camera.OpenCamera(0);
  ASSERT_TRUE(Opened(camera));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(camera.GetOpenState(), CFaceDetection::kOpenFailed);
  // Camera 0 of the automatic and the V4L2 back end (twice in the list) are the recording.
  EXPECT_EQ(journal_.OpenedValues(), (std::vector<int>{0, 200, 200}));
  EXPECT_EQ(journal_.Reads(), (std::vector<int>{5, 5, 5}));
  EXPECT_EQ(journal_.TriedValues(),
            (std::vector<int>{0,    200,  200,  300,  500,  600,  700,  800,  900,  910,  1000, 1100, 1200,
                              1300, 1400, 1410, 1500, 1600, 1610, 1700, 1800, 1900, 2000, 2100, 2200, 2300}));
  // A pause before the first candidate and after each that opened; 5 frame delays each.
  EXPECT_GE(elapsed, std::chrono::milliseconds(4 * 100 + 3 * 5 * 40));
  EXPECT_EQ(camera.RememberedOpenValue(), -1);
  EXPECT_NE(CameraLog().find("m_curCapture.open failure,index:0\r\n"), std::string::npos);
  EXPECT_EQ(CameraLog().find("success"), std::string::npos);
  EXPECT_TRUE(camera.CopyCurrentFrame().empty());
  EXPECT_FALSE(camera.SaveCurrentFrame(dir_.wpath() + L"none.jpg"));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("none.jpg")));
}

// The counterpart of a camera that only a second back end opens: index 1 does not open here, the
// V4L2 back end's first camera (the recording) does, and the next open tries that value first.
TEST_F(CameraTest, NextOpenTriesTheRememberedValueFirst) {
  if (!NoSecondCamera()) GTEST_SKIP() << "this machine has a second camera";
  UseClip(Frames(100));
  CFaceDetection camera("/", &libraries_, JournalFactory(journal_));
  camera.OpenCamera(1);
  ASSERT_TRUE(Opened(camera));
  ASSERT_EQ(camera.GetOpenState(), CFaceDetection::kRunning);
  EXPECT_EQ(journal_.TriedValues(), (std::vector<int>{1, 200}));
  EXPECT_EQ(camera.RememberedOpenValue(), 200);
  camera.Close();

  journal_.opens.clear();
  camera.OpenCamera(1);
  ASSERT_TRUE(Opened(camera));
  EXPECT_EQ(camera.GetOpenState(), CFaceDetection::kRunning);
  EXPECT_EQ(journal_.TriedValues(), std::vector<int>{200});
  camera.Close();

  // The stand-alone test shares the remembered value.
  journal_.opens.clear();
  EXPECT_TRUE(camera.IsCanOpenCamera(1));
  EXPECT_EQ(journal_.TriedValues(), std::vector<int>{200});
  EXPECT_EQ(camera.RememberedOpenValue(), 200);
}

// With several cameras the frame thread does not remember the value (another camera may be chosen
// next time); the stand-alone test always does.
TEST_F(CameraTest, SeveralCameraNamesKeepTheFrameThreadFromRemembering) {
  testsupport::TempDir root;
  for (int n : {0, 2}) {
    const std::string entry = root.path() + "sys/class/video4linux/video" + std::to_string(n) + "/";
    std::filesystem::create_directories(entry);
    testsupport::WriteFile(entry + "name", "Camera " + std::to_string(n) + "\n");
    testsupport::WriteFile(entry + "dev", "81:" + std::to_string(n) + "\n");
    std::filesystem::create_directories(root.path() + "run/udev/data");
    testsupport::WriteFile(root.path() + "run/udev/data/c81:" + std::to_string(n), "E:ID_V4L_CAPABILITIES=:capture:\n");
  }
  UseClip(Frames(100));
  CFaceDetection camera(root.path(), &libraries_, JournalFactory(journal_, root.path()));
  ASSERT_TRUE(camera.ListCameraNames());
  EXPECT_EQ(camera.CameraNames(), (std::vector<std::string>{"Camera 0", "Camera 2"}));
  camera.OpenCamera(0);
  ASSERT_TRUE(Opened(camera));
  EXPECT_EQ(camera.GetOpenState(), CFaceDetection::kRunning);
  EXPECT_EQ(camera.RememberedOpenValue(), -1);
  camera.Close();
  EXPECT_TRUE(camera.IsCanOpenCamera(0));
  EXPECT_EQ(camera.RememberedOpenValue(), 0);

  CFaceDetection none(dir_.path() + "no-sysfs/", &libraries_);
  EXPECT_FALSE(none.ListCameraNames());
  EXPECT_TRUE(none.CameraNames().empty());
}

TEST_F(CameraTest, SavedFrameIsMirrored) {
  UseClip(std::vector<cv::Mat>(50, testsupport::HalfDarkFrame()));
  CFaceDetection camera("/", &libraries_);
  camera.OpenCamera(0);
  ASSERT_TRUE(Opened(camera));
  ASSERT_EQ(camera.GetOpenState(), CFaceDetection::kRunning);
  ASSERT_TRUE(Eventually([&] { return !camera.CopyCurrentFrame().empty(); }));
  const std::wstring path = dir_.wpath() + L"snap.jpg";
  testsupport::WriteFile(dir_.File("snap.jpg"), "old contents");
  ASSERT_TRUE(camera.SaveCurrentFrame(path));
  const std::string bytes = testsupport::ReadFile(dir_.File("snap.jpg"));
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");  // a JPEG, not the old file
  // Read back as a viewer does (libjpeg's decoder).
  const facetest::DecodedJpeg saved = facetest::ReadJpeg(dir_.File("snap.jpg"));
  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(saved.width, 640);
  EXPECT_EQ(saved.height, 480);
  EXPECT_EQ(saved.components, 3);
  EXPECT_TRUE(saved.baseline);
  for (int y : {5, 240, 474}) {
    SCOPED_TRACE(y);
    EXPECT_GT(saved.Pixel(20, y)[1], 150);  // left: the scene's light half
    EXPECT_GT(saved.Pixel(300, y)[1], 150);
    EXPECT_LT(saved.Pixel(340, y)[1], 40);  // right: its dark half
    EXPECT_LT(saved.Pixel(620, y)[1], 40);
  }
  // A folder that does not exist: the writer fails and says so.
  EXPECT_FALSE(camera.SaveCurrentFrame(dir_.wpath() + L"missing/snap.jpg"));
}

TEST_F(CameraTest, SwitchingLiveSamplingOffClearsTheRecordsOnce) {
  UseClip(Frames(250));  // 10 s
  CFaceDetection camera("/", &libraries_);
  camera.OpenCamera(0);
  ASSERT_TRUE(Opened(camera));
  ASSERT_EQ(camera.GetOpenState(), CFaceDetection::kRunning);
  camera.SetLiveSamplingEnabled(true);
  ASSERT_TRUE(Eventually([&] { return libraries_.samples.load() >= 3; }));
  {
    std::lock_guard<std::mutex> lock(libraries_.mutex);
    EXPECT_EQ(libraries_.lastSample.type(), CV_8UC1);
    EXPECT_EQ(libraries_.lastSample.size(), cv::Size(320, 240));
  }
  EXPECT_EQ(libraries_.clears.load(), 0);
  camera.SetLiveSamplingEnabled(false);
  ASSERT_TRUE(Eventually([&] { return libraries_.clears.load() == 1; }));
  const int samples = libraries_.samples.load();
  ASSERT_TRUE(facetest::FramesLater(camera, 5));  // several more frames
  EXPECT_EQ(libraries_.clears.load(), 1);
  EXPECT_EQ(libraries_.samples.load(), samples);
  // On and off again: one more clear.
  camera.SetLiveSamplingEnabled(true);
  ASSERT_TRUE(Eventually([&] { return libraries_.samples.load() > samples; }));
  camera.SetLiveSamplingEnabled(false);
  ASSERT_TRUE(Eventually([&] { return libraries_.clears.load() == 2; }));
  ASSERT_TRUE(facetest::FramesLater(camera, 5));
  EXPECT_EQ(libraries_.clears.load(), 2);
  camera.Close();
  EXPECT_FALSE(camera.IsLiveSamplingEnabled());
}

// A recording that ends is a camera that was unplugged: logged, the thread ends, the last frame
// stays.
// A camera that stops delivering: its last picture stays for the preview, but after a few frame
// periods no check passes on it and no photograph is taken of it. Two ways to stop: a recording
// that ends (the capture closes, as an unplugged camera does) and a camera that stays open but
// gives only empty reads.
class FreezingCapture : public devices::CameraCapture {
 public:
  explicit FreezingCapture(int frames) : framesLeft_(frames) {}
  bool Read(cv::Mat& frame) override {
    if (framesLeft_ <= 0) {
      frame.release();
      return false;
    }
    --framesLeft_;
    return devices::CameraCapture::Read(frame);
  }

 private:
  int framesLeft_;
};

TEST_F(CameraTest, ACameraThatStopsDeliveringKeepsItsLastPictureOnlyForThePreview) {
  struct Case {
    const char* name;
    int clipFrames;
    CFaceDetection::CaptureFactory factory;
    const char* logged;  // what the frame thread says about it
  };
  const Case cases[] = {
      {"recording ends", 10, {}, "err:[摄像头连接断开]\r\n"},
      {"camera freezes", 100, [] { return std::make_unique<FreezingCapture>(10); }, "err:[Mat is null]\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseClip(Frames(c.clipFrames));
    const size_t logBefore = CameraLog().size();
    CFaceDetection camera("/", &libraries_, c.factory);
    camera.OpenCamera(0);
    ASSERT_TRUE(Opened(camera));
    ASSERT_EQ(camera.GetOpenState(), CFaceDetection::kRunning);
    ASSERT_TRUE(Eventually([&] { return CameraLog().find(c.logged, logBefore) != std::string::npos; }))
        << "the frame thread never saw the frames stop";
    if (std::string(c.logged).find("断开") != std::string::npos) {
      EXPECT_NE(CameraLog().find("fun:[CFaceDetection::OpenCamera::<lambda()>],err:[摄像头连接断开]\r\n", logBefore),
                std::string::npos);
      EXPECT_EQ(CameraLog().find("Mat is null", logBefore), std::string::npos);  // the end is not an empty frame
    }
    // No check and no photograph on the old picture once it is older than the limit (3 frame
    // periods of 40 ms, at least 500 ms): given a second and a half to become old.
    ASSERT_TRUE(Eventually([&] { return !camera.SaveCurrentFrame(dir_.wpath() + L"now.jpg"); },
                           std::chrono::milliseconds(1500)))
        << "the last picture still counts as current";
    EXPECT_FALSE(std::filesystem::exists(dir_.File("now.jpg")));
    libraries_.faceAnswer = true;
    const size_t asked = libraries_.faceFrames.size();
    EXPECT_FALSE(camera.CheckCurrentFrame());
    EXPECT_EQ(libraries_.faceFrames.size(), asked);  // the detector was not even asked
    // The preview keeps it.
    const cv::Mat last = camera.CopyCurrentFrame();
    ASSERT_FALSE(last.empty());
    EXPECT_NEAR(MeanBrightness(last, cv::Rect(0, 0, 320, 240)), 40 + 8 * 9, 3);
    EXPECT_TRUE(camera.SaveLastFrame(dir_.wpath() + L"last.jpg"));
    camera.Close();
    EXPECT_FALSE(camera.CopyCurrentFrame().empty());
  }
}

// Close (or the caller's stop flag) during the long pauses of opening does not wait for them.
TEST_F(CameraTest, StopEndsAnOpenUnderWay) {
  UseClip(Frames(10), 25.0, 60000);
  CFaceDetection camera("/", &libraries_, JournalFactory(journal_));
  camera.OpenCamera(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto start = std::chrono::steady_clock::now();
  camera.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(camera.GetOpenState(), CFaceDetection::kOpenFailed);
  EXPECT_TRUE(journal_.TriedValues().empty());

  // The stand-alone test ends when its caller's stop flag is set (a check run that is stopped).
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
  });
  const auto testStart = std::chrono::steady_clock::now();
  EXPECT_FALSE(camera.IsCanOpenCamera(0, stop));
  EXPECT_LT(std::chrono::steady_clock::now() - testStart, std::chrono::seconds(2));
  stopper.join();
  EXPECT_TRUE(journal_.TriedValues().empty());
  EXPECT_EQ(camera.RememberedOpenValue(), -1);
}

TEST_F(CameraTest, StandAloneOpenTest) {
  UseClip(Frames(10));
  CFaceDetection camera("/", &libraries_, JournalFactory(journal_));
  EXPECT_TRUE(camera.IsCanOpenCamera(0));
  EXPECT_EQ(journal_.TriedValues(), std::vector<int>{0});
  EXPECT_EQ(camera.GetOpenState(), CFaceDetection::kOpening);  // no frame thread was started
  EXPECT_TRUE(camera.CopyCurrentFrame().empty());

  testsupport::ClearCameraSettings();  // no recording, and no camera on a test machine
  if (!devices::ListVideoCaptureDevices().empty()) GTEST_SKIP() << "this machine has a camera";
  testsupport::UseCameraSource(dir_.path(), "", "open_pause_ms=0\n");
  CFaceDetection fresh("/", &libraries_);
  EXPECT_FALSE(fresh.IsCanOpenCamera(0));
  EXPECT_EQ(fresh.RememberedOpenValue(), -1);
}

// Without a usable camera module the camera follows its failure path: every candidate fails, the
// open is reported failed, and nothing can be saved.
TEST_F(CameraTest, WithoutTheCameraModuleTheOpenFails) {
  UseClip(Frames(10));
  devices::CameraModule missing(dir_.File("libTavroCamera.so"));
  CFaceDetection camera("/", &libraries_, [&] { return std::make_unique<devices::CameraCapture>("/", &missing); });
  camera.OpenCamera(0);
  ASSERT_TRUE(Opened(camera));
  EXPECT_EQ(camera.GetOpenState(), CFaceDetection::kOpenFailed);
  EXPECT_FALSE(camera.IsCanOpenCamera(0));
  const std::string log = CameraLog();
  EXPECT_NE(log.find("fun:[CameraModule::Load],path:[" + dir_.File("libTavroCamera.so") + "]"), std::string::npos)
      << log;
  EXPECT_NE(log.find("m_curCapture.open failure,index:0\r\n"), std::string::npos) << log;
  EXPECT_TRUE(camera.CopyCurrentFrame().empty());
}

}  // namespace
