#include "platform/devices/CameraModule.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "common/Log.h"
#include "common/Paths.h"
#include "platform/devices/CameraCapture.h"
#include "support/TestSupport.h"
#include "support/camera/CameraClips.h"

namespace {

class CameraModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { common::SetExeDirForTesting(dir_.wpath()); }
  void TearDown() override {
    testsupport::ClearCameraSettings();
    common::SetExeDirForTesting(L"");
  }
  std::string CameraLog() const {
    return testsupport::ReadFile(common::NativePath(common::LogFilePath(L"carmera.txt")));
  }

  testsupport::TempDir dir_;
};

// The program's module is the one beside the test's executable, whatever GetExeDir says, and it
// captures and writes images.
TEST_F(CameraModuleTest, TheProcesssModuleIsBesideTheExecutable) {
  devices::CameraModule& module = devices::CameraModule::Process();
  EXPECT_EQ(module.Path(), testsupport::BinDir() + "libTavroCamera.so");
  ASSERT_NE(module.Api(), nullptr) << module.Error();
  EXPECT_EQ(module.Error(), "");
  const cv::Mat image(48, 64, CV_8UC3, cv::Scalar(10, 200, 30));
  ASSERT_TRUE(module.WriteImage(dir_.File("frame.jpg"), image));
  EXPECT_EQ(testsupport::ReadFile(dir_.File("frame.jpg")).substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_FALSE(module.WriteImage(dir_.File("missing/frame.jpg"), image));
  EXPECT_FALSE(module.WriteImage(dir_.File("frame.unknown"), image));
  EXPECT_FALSE(module.WriteImage(dir_.File("empty.jpg"), cv::Mat()));
}

// A module that cannot be used is a camera that never opens (and writes no image), with the
// reason in the camera log once; nothing crashes.
TEST_F(CameraModuleTest, AModuleThatCannotBeUsedIsACameraThatDoesNotOpen) {
  const std::string clip = dir_.File("clip.avi");
  ASSERT_TRUE(testsupport::WriteClip(clip, {testsupport::NumberedFrame(0), testsupport::NumberedFrame(1)}, 10.0));
  testsupport::UseCameraSource(dir_.path(), clip);
  testsupport::WriteFile(dir_.File("text.so"), "not a library\n");
  struct Case {
    std::string path, error;
  };
  const std::vector<Case> cases = {
      {dir_.File("missing.so"), "No such file"},
      {dir_.File("text.so"), "text.so"},
      // A real library without the camera entry (or a module of another version).
      {testsupport::BinDir() + "libHwStamp.so", "no TavroCameraModule_v1 in"},
      {"libTavroCamera.so", "no absolute path"},  // never through the loader's search path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    devices::CameraModule module(c.path);
    devices::CameraCapture capture("/", &module);
    EXPECT_FALSE(capture.Open(0));
    EXPECT_FALSE(capture.Open(200));
    EXPECT_FALSE(capture.IsOpened());
    cv::Mat frame;
    EXPECT_FALSE(capture.Read(frame));
    EXPECT_TRUE(frame.empty());
    EXPECT_EQ(capture.FramesPerSecond(), 0.0);
    EXPECT_EQ(module.Api(), nullptr);
    EXPECT_NE(module.Error().find(c.error), std::string::npos) << module.Error();
    EXPECT_FALSE(module.WriteImage(dir_.File("frame.jpg"), cv::Mat(8, 8, CV_8UC3, cv::Scalar::all(0))));
    const std::string line = "fun:[CameraModule::Load],path:[" + c.path + "],err:[" + module.Error() + "]\r\n";
    const std::string log = CameraLog();
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "logged more than once";
  }
  // The same clip through the program's module opens.
  devices::CameraCapture capture;
  EXPECT_TRUE(capture.Open(0));
}

}  // namespace
