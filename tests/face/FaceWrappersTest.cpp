// The face detector and liveness wrappers on the face scenes and clips made from a real
// photograph, and the liveness judgement on hand-made record sequences.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <atomic>
#include <filesystem>
#include <thread>
#include <fstream>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/Strings.h"
#include "face/CDynamicLiveDetect.h"
#include "face/CFasterMtcnn.h"
#include "support/TestSupport.h"
#include "support/face/FaceScenes.h"

namespace {

using testsupport::Eyes;

std::string Models() { return testsupport::BinDir() + "models/"; }

cv::Mat Grey(const cv::Mat& bgr) {
  cv::Mat grey;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  return grey;
}

// Each test logs into a folder of its own.
class FaceWrappers : public ::testing::Test {
 protected:
  void SetUp() override { common::SetExeDirForTesting(dir_.wpath()); }
  void TearDown() override { common::SetExeDirForTesting(std::wstring()); }
  std::string Log(const wchar_t* name) { return testsupport::ReadFile(common::WideToUtf8(common::LogFilePath(name))); }
  testsupport::TempDir dir_;
};

TEST_F(FaceWrappers, CheckFaceWantsExactlyOneWellPlacedFace) {
  CFasterMtcnn detector(Models());
  ASSERT_TRUE(detector.HasHandle());
  struct Case {
    const char* name;
    cv::Mat scene;
    bool expected;
    size_t faces;
  };
  const Case cases[] = {
      {"centred", testsupport::CentredFaceScene(), true, 1},
      {"box at x = 300", testsupport::FaceScene(300, 156), false, 1},
      {"box at y = 200", testsupport::FaceScene(236, 200), false, 1},
      {"box at x = 192", testsupport::FaceScene(192, 156), false, 1},
      {"two faces", testsupport::TwoFacesScene(), false, 2},
      {"no face", testsupport::NoFaceScene(), false, 0},
      {"the photograph unscaled", testsupport::PhotoOnCanvas(230, 150), true, 1},
      {"centred, eyes shut", testsupport::CentredFaceScene(Eyes::Closed), true, 1},
  };
  for (const Case& c : cases) {
    const cv::Mat grey = Grey(c.scene);
    std::vector<vision::FaceInfo> faces;
    EXPECT_EQ(detector.CheckFace(grey.data, grey.cols, grey.rows, &faces), c.expected) << c.name;
    EXPECT_EQ(faces.size(), c.faces) << c.name;
  }
  // The shifted face was found, only out of place.
  const cv::Mat shifted = Grey(testsupport::FaceScene(300, 156));
  std::vector<vision::FaceInfo> faces;
  detector.CheckFace(shifted.data, shifted.cols, shifted.rows, &faces);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_GE(faces[0].x, 300.0f);
  EXPECT_LT(faces[0].x, 310.0f);
  EXPECT_TRUE(Log(L"faster_err.txt").empty());
}

TEST_F(FaceWrappers, MissingModelsLeaveNoHandleAndEveryCheckFalse) {
  const std::string missing = dir_.File("no-models/");
  CFasterMtcnn detector(missing);
  CDynamicLiveDetect live(missing);
  EXPECT_FALSE(detector.HasHandle());
  EXPECT_FALSE(live.HasHandle());
  const cv::Mat grey = Grey(testsupport::CentredFaceScene());
  EXPECT_FALSE(detector.CheckFace(grey.data, grey.cols, grey.rows));
  EXPECT_FALSE(live.CheckAll(grey.data, grey.cols, grey.rows));
  EXPECT_EQ(live.RecordCount(), 0u);
  const std::string faster = Log(L"faster_err.txt");
  EXPECT_NE(faster.find("fun:[CFasterMtcnn::Init],path:[" + missing + "],code:[-2]\r\n"), std::string::npos) << faster;
  EXPECT_NE(faster.find("fun:[CFasterMtcnn::CheckFace],err:[" + common::Utf8ToAnsi("初始化句柄为空") + "]\r\n"),
            std::string::npos)
      << faster;
  const std::string dy = Log(L"dy_err.txt");
  EXPECT_NE(dy.find("fun:[CDynamicLiveDetect::Init],path:[" + missing + "],code:[-2]\r\n"), std::string::npos) << dy;
  EXPECT_NE(dy.find("fun:[CDynamicLiveDetect::CheckAll],err:[" + common::Utf8ToAnsi("初始化句柄为空") + "]\r\n"),
            std::string::npos)
      << dy;
}

TEST_F(FaceWrappers, ABrokenModelFileIsAnExceptionRowAndNoHandle) {
  const std::string models = dir_.File("broken/");
  std::filesystem::create_directories(models);
  testsupport::WriteFile(models + "haarcascade_frontalface_alt2.xml",
                         "<?xml version=\"1.0\"?>\n<opencv_storage><cascade>");
  CFasterMtcnn detector(models);
  CDynamicLiveDetect live(models);
  EXPECT_FALSE(detector.HasHandle());
  EXPECT_FALSE(live.HasHandle());
  const cv::Mat grey = Grey(testsupport::CentredFaceScene());
  EXPECT_FALSE(detector.CheckFace(grey.data, grey.cols, grey.rows));
  const std::string faster = Log(L"faster_err.txt");
  const std::string dy = Log(L"dy_err.txt");
  // OpenCV reports the malformed file by an exception, or the load fails: either way logged.
  const bool fasterLogged =
      faster.find("fun:[CFasterMtcnn::Init],err:[NRwFaceDetector_Init|cv::Exception|" + common::Utf8ToAnsi("异常") +
                  "|") != std::string::npos ||
      faster.find("fun:[CFasterMtcnn::Init],path:[" + models + "],code:[-3]") != std::string::npos;
  EXPECT_TRUE(fasterLogged) << faster;
  const bool dyLogged =
      dy.find("fun:[CDynamicLiveDetect::Init],err:[NDynamicLiveDetector_Init|cv::Exception|") != std::string::npos ||
      dy.find("fun:[CDynamicLiveDetect::Init],path:[" + models + "],code:[-3]") != std::string::npos;
  EXPECT_TRUE(dyLogged) << dy;
}

TEST_F(FaceWrappers, AFrameTheEngineRejectsIsACodeRowAndNoRecord) {
  CDynamicLiveDetect live(Models());
  ASSERT_TRUE(live.HasHandle());
  EXPECT_FALSE(live.CheckAll(nullptr, 640, 480));
  const cv::Mat none = Grey(testsupport::NoFaceScene());
  EXPECT_FALSE(live.CheckAll(none.data, none.cols, none.rows));
  EXPECT_EQ(live.RecordCount(), 0u);
  const std::string dy = Log(L"dy_err.txt");
  const std::string failed = common::Utf8ToAnsi("NDynamicLiveDetector_Dynamic执行失败");
  EXPECT_NE(dy.find("fun:[CDynamicLiveDetect::CheckAll],code:[3],err:[" + failed + "]\r\n"), std::string::npos) << dy;
  EXPECT_NE(dy.find("fun:[CDynamicLiveDetect::CheckAll],code:[1],err:[" + failed + "]\r\n"), std::string::npos) << dy;
}

// Plays a clip through CheckAll frame by frame, as the camera's frame thread does; returns how
// often EvaluateLiveAction succeeded on the way.
int PlayClip(const std::string& path, CDynamicLiveDetect& live, int* frames) {
  cv::VideoCapture clip(path, cv::CAP_FFMPEG);
  EXPECT_TRUE(clip.isOpened()) << path;
  int successes = 0;
  cv::Mat frame;
  *frames = 0;
  while (clip.read(frame) && !frame.empty()) {
    ++*frames;
    const cv::Mat grey = Grey(frame);
    EXPECT_TRUE(live.CheckAll(grey.data, grey.cols, grey.rows)) << "frame " << *frames;
    if (live.EvaluateLiveAction()) ++successes;
  }
  return successes;
}

TEST_F(FaceWrappers, ABlinkClipSucceedsAndEmptiesTheRecords) {
  CDynamicLiveDetect live(Models());
  ASSERT_TRUE(live.HasHandle());
  int frames = 0;
  EXPECT_EQ(PlayClip(testsupport::WriteBlinkClip(dir_.File("clips")), live, &frames), 1);
  EXPECT_EQ(frames, 36);
  // Emptied on success; the frames after it are not enough for a second one.
  EXPECT_LT(live.RecordCount(), 30u);
  EXPECT_FALSE(live.EvaluateLiveAction());
}

TEST_F(FaceWrappers, APhotoHeldToTheCameraNeverSucceeds) {
  CDynamicLiveDetect live(Models());
  ASSERT_TRUE(live.HasHandle());
  int frames = 0;
  EXPECT_EQ(PlayClip(testsupport::WritePhotoClip(dir_.File("clips"), 6), live, &frames), 0);
  EXPECT_EQ(frames, 150);
  EXPECT_EQ(live.RecordCount(), 150u);
  for (const vision::LiveRecord& r : live.Records()) {
    EXPECT_GT(r.measures[0], 6.0f);
    EXPECT_GT(r.measures[1], 6.0f);
  }
}

vision::LiveRecord Record(float a, float b) {
  vision::LiveRecord r = CDynamicLiveDetect::EmptyRecord();
  r.measures[0] = a;
  r.measures[1] = b;
  return r;
}

std::vector<vision::LiveRecord> Records(const std::vector<std::pair<float, float>>& ab) {
  std::vector<vision::LiveRecord> out;
  for (auto [a, b] : ab) out.push_back(Record(a, b));
  return out;
}

TEST(LiveAction, HandMadeRecordSequences) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> ab;
    bool live;
  };
  const Case cases[] = {
      // pair averages of A: 9, 8, 2, 2, 8, 8 -> falls while open, rises while shut, open again
      {"blink", {{9, 9}, {9, 9}, {8, 8}, {8, 8}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {8, 8}, {8, 8}, {8, 8}, {8, 8}}, true},
      {"blink of five records", {{9, 9}, {7, 7}, {2, 2}, {2, 2}, {8, 8}}, false},
      {"blink of seven records", {{9, 9}, {9, 9}, {7, 7}, {2, 2}, {2, 2}, {8, 8}, {8, 8}}, false},
      {"never open again",
       {{9, 9}, {9, 9}, {8, 8}, {8, 8}, {2, 2}, {2, 2}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}},
       false},
      {"only one eye shut",
       {{9, 9}, {9, 9}, {8, 8}, {8, 8}, {2, 8}, {2, 8}, {2, 8}, {2, 8}, {8, 8}, {8, 8}, {8, 8}, {8, 8}},
       false},
      {"shut first, no fall while open",
       {{2, 2}, {2, 2}, {2, 2}, {2, 2}, {8, 8}, {8, 8}, {8, 8}, {8, 8}, {8, 8}, {8, 8}},
       false},
      {"a photograph: nothing changes", std::vector<std::pair<float, float>>(40, {8.5f, 8.5f}), false},
      {"half closed is not closed",
       {{9, 9}, {9, 9}, {8, 8}, {8, 8}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {8, 8}, {8, 8}, {8, 8}, {8, 8}},
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CDynamicLiveDetect::IsLiveAction(Records(c.ab)), c.live) << c.name;
  }
}

TEST(LiveAction, SuccessEmptiesTheRecordsAFailureKeepsThem) {
  CDynamicLiveDetect live(Models());
  for (auto [a, b] : std::vector<std::pair<float, float>>{{9, 9}, {9, 9}, {8, 8}, {8, 8}, {7, 7}, {7, 7}}) {
    live.AddRecord(Record(a, b));
  }
  EXPECT_FALSE(live.EvaluateLiveAction());
  EXPECT_EQ(live.RecordCount(), 6u);
  for (auto [a, b] :
       std::vector<std::pair<float, float>>{{2, 2}, {2, 2}, {2, 2}, {2, 2}, {8, 8}, {8, 8}, {8, 8}, {8, 8}}) {
    live.AddRecord(Record(a, b));
  }
  EXPECT_TRUE(live.EvaluateLiveAction());
  EXPECT_EQ(live.RecordCount(), 0u);
  live.AddRecord(Record(8, 8));
  live.ClearLiveRecords();
  EXPECT_EQ(live.RecordCount(), 0u);
}

// The frame thread measures while the collection thread checks, judges and clears (as the camera
// and the collection do on the program's instances).
TEST(LiveAction, MeasuringJudgingAndClearingRunTogether) {
  CDynamicLiveDetect live(Models());
  CFasterMtcnn detector(Models());
  std::vector<cv::Mat> frames;
  for (const cv::Mat& f : testsupport::BlinkFrames()) frames.push_back(Grey(f));
  std::atomic<bool> done{false};
  std::atomic<int> measured{0};
  std::thread frameThread([&] {
    for (int round = 0; round < 3; ++round) {
      for (const cv::Mat& f : frames) {
        if (live.CheckAll(f.data, f.cols, f.rows)) ++measured;
      }
    }
    done = true;
  });
  int checks = 0;
  int placed = 0;
  while (!done) {
    const cv::Mat& f = frames[checks % frames.size()];
    if (detector.CheckFace(f.data, f.cols, f.rows)) ++placed;
    live.EvaluateLiveAction();
    if (++checks % 7 == 0) live.ClearLiveRecords();
  }
  frameThread.join();
  EXPECT_EQ(measured, 3 * static_cast<int>(frames.size()));
  EXPECT_EQ(placed, checks);
  EXPECT_LE(live.RecordCount(), frames.size() * 3);
}

TEST(LiveAction, TheProgramsInstancesUseTheModelsBesideTheExecutable) {
  EXPECT_TRUE(CFasterMtcnn::Instance().HasHandle());
  EXPECT_TRUE(CDynamicLiveDetect::Instance().HasHandle());
  EXPECT_EQ(&CFasterMtcnn::Instance(), &CFasterMtcnn::Instance());
}

}  // namespace
