#include "platform/devices/CameraCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <opencv2/core.hpp>

#include "platform/devices/VideoCaptureDevices.h"
#include "support/TestSupport.h"
#include "support/camera/CameraClips.h"

namespace {

using testsupport::MeanBrightness;
using testsupport::NumberedFrame;

class CameraCaptureTest : public ::testing::Test {
 protected:
  void TearDown() override { testsupport::ClearCameraSettings(); }

  // Reads every frame and returns their brightness levels.
  static std::vector<int> ReadLevels(devices::CameraCapture& capture) {
    std::vector<int> levels;
    cv::Mat frame;
    while (capture.Read(frame)) {
      levels.push_back(static_cast<int>(MeanBrightness(frame, cv::Rect(0, 0, frame.cols, frame.rows)) + 0.5));
      if (levels.size() > 100) break;
    }
    return levels;
  }

  testsupport::TempDir dir_;
};

TEST_F(CameraCaptureTest, SourceSettingMakesCameraZeroAClip) {
  const std::string clip = dir_.File("clip.avi");
  ASSERT_TRUE(testsupport::WriteClip(clip, {NumberedFrame(0), NumberedFrame(1), NumberedFrame(2)}, 10.0));
  testsupport::UseCameraSource(dir_.path(), clip);

  for (int value : {0, 200}) {
    SCOPED_TRACE(value);
    devices::CameraCapture capture;
    ASSERT_TRUE(capture.Open(value));
    EXPECT_TRUE(capture.IsOpened());
    EXPECT_NEAR(capture.FramesPerSecond(), 10.0, 0.01);
    const std::vector<int> levels = ReadLevels(capture);
    ASSERT_EQ(levels.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(levels[i], 40 + 8 * i, 3);
    cv::Mat frame;
    EXPECT_FALSE(capture.Read(frame));  // the clip ended: as if the camera was unplugged
    EXPECT_TRUE(frame.empty());
    EXPECT_FALSE(capture.IsOpened());
  }
}

// The demo's and the end-to-end runs' camera: a short recording that stands for a whole exam.
TEST_F(CameraCaptureTest, ARecordingThatLoopsStartsOverAtItsEnd) {
  const std::string clip = dir_.File("clip.avi");
  ASSERT_TRUE(testsupport::WriteClip(clip, {NumberedFrame(0), NumberedFrame(1), NumberedFrame(2)}, 10.0));
  testsupport::UseCameraSource(dir_.path(), clip, "source_loop=1\n");
  devices::CameraCapture capture;
  ASSERT_TRUE(capture.Open(0));
  const std::vector<int> levels = ReadLevels(capture);
  ASSERT_GT(levels.size(), 7u);  // ReadLevels stops after 101
  for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(levels[i], 40 + 8 * static_cast<int>(i % 3), 3) << i;
  EXPECT_TRUE(capture.IsOpened());
}

TEST_F(CameraCaptureTest, SourceSettingTakesAnImageSequence) {
  const std::string pattern = testsupport::WriteImageSequence(dir_.path(), {NumberedFrame(3), NumberedFrame(4)});
  testsupport::UseCameraSource(dir_.path(), pattern);
  devices::CameraCapture capture;
  ASSERT_TRUE(capture.Open(0));
  const std::vector<int> levels = ReadLevels(capture);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0], 40 + 8 * 3);  // lossless
  EXPECT_EQ(levels[1], 40 + 8 * 4);
}

TEST_F(CameraCaptureTest, RelativeSourceIsTakenFromTheExecutablesFolder) {
  testsupport::UseCameraSource(dir_.path(), "recordings/clip.avi");
  EXPECT_EQ(devices::CameraCapture::ConfiguredSource(), testsupport::BinDir() + "recordings/clip.avi");
}

// Values of back ends that do not exist here, and other cameras than the one the source stands
// for, do not open it.
TEST_F(CameraCaptureTest, OnlyCameraZeroOfTheDeviceBackEndsIsTheSource) {
  const std::string clip = dir_.File("clip.avi");
  ASSERT_TRUE(testsupport::WriteClip(clip, {NumberedFrame(0), NumberedFrame(1)}, 25.0));
  testsupport::UseCameraSource(dir_.path(), clip);
  devices::CameraCapture capture;
  for (int value : {700, 1400, 1410, 300, 500, 600, 800, 900, 910, 1000, 1100, 1200, 1300, 2300, -1}) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(capture.Open(value));
    EXPECT_FALSE(capture.IsOpened());
  }
  if (devices::ListVideoCaptureDevices().size() < 2) {
    EXPECT_FALSE(capture.Open(1));  // no second camera on this machine
    EXPECT_FALSE(capture.Open(201));
  }
  ASSERT_TRUE(capture.Open(200));  // and the source still opens afterwards
  capture.Release();
  EXPECT_FALSE(capture.IsOpened());
  EXPECT_EQ(capture.FramesPerSecond(), 0.0);
}

TEST_F(CameraCaptureTest, NoSourceAndNoCameraOpensNothing) {
  if (!devices::ListVideoCaptureDevices().empty()) GTEST_SKIP() << "this machine has a camera";
  devices::CameraCapture capture;
  EXPECT_FALSE(capture.Open(0));
  EXPECT_FALSE(capture.Open(200));
  cv::Mat frame;
  EXPECT_FALSE(capture.Read(frame));
}

// The GStreamer plugins any GNOME desktop has (gstreamer1.0-plugins-good) are not where a
// camera index or a recording is opened: V4L2 and FFmpeg are named, so the program's camera takes
// the same path on every machine. A GStreamer plugin in the process's map shows the other path.
TEST_F(CameraCaptureTest, CameraAndRecordingOpenThroughTheirOwnBackEndsNotTheDesktopsPlugins) {
  const std::string plugins = "/usr/lib/x86_64-linux-gnu/gstreamer-1.0/";
  if (!std::filesystem::exists(plugins + "libgstvideo4linux2.so")) GTEST_SKIP() << "no GStreamer plugins here";
  const auto gstreamerPlugins = [&] {
    std::string mapped;
    std::istringstream maps(testsupport::ReadFile("/proc/self/maps"));
    for (std::string line; std::getline(maps, line);) {
      if (line.find(plugins) == std::string::npos) continue;
      const std::string name = line.substr(line.rfind('/') + 1) + " ";
      if (mapped.find(name) == std::string::npos) mapped += name;
    }
    return mapped;
  };
  ASSERT_EQ(gstreamerPlugins(), "");
  // A camera index of a machine whose listing is empty (a tree with no cameras): /dev/video0.
  std::filesystem::create_directories(dir_.File("devices/sys/class/video4linux"));
  {
    devices::CameraCapture camera(dir_.File("devices/"));
    camera.Open(0);
    cv::Mat frame;
    camera.Read(frame);
  }
  EXPECT_EQ(gstreamerPlugins(), "") << "a camera index went through GStreamer";
  const std::string clip = dir_.File("clip.avi");
  ASSERT_TRUE(testsupport::WriteClip(clip, {NumberedFrame(0), NumberedFrame(1)}, 25.0));
  testsupport::UseCameraSource(dir_.path(), clip);
  devices::CameraCapture recording;
  ASSERT_TRUE(recording.Open(0));
  EXPECT_EQ(ReadLevels(recording).size(), 2u);
  EXPECT_EQ(gstreamerPlugins(), "") << "the recording went through GStreamer";
}

}  // namespace
