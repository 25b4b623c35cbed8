// The detector and liveness engine on the face scenes made from a real photograph.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>

#include "platform/vision/FaceDetector.h"
#include "platform/vision/LiveDetector.h"
#include "platform/vision/VisionApi.h"
#include "support/TestSupport.h"
#include "support/face/FaceScenes.h"

namespace {

using testsupport::Eyes;

// BinDir() is joined without a separator, so it has to end in a slash; the result ends in one as
// well.
std::string Models() { return testsupport::BinDir() + "models/"; }

// The scenes are three-channel BGR, while the detectors are given one 8-bit channel. The result is
// a freshly allocated matrix whose rows lie back to back, which is why the API tests below may
// pass its data with a stride equal to the width.
cv::Mat Grey(const cv::Mat& bgr) {
  cv::Mat grey;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  return grey;
}

TEST(EyeMeasures, OpenAboveSixAndPaintedShutBelowFourUnderCameraPerturbations) {
  for (Eyes eyes : {Eyes::Open, Eyes::Closed}) {
    for (const testsupport::Perturbed& scene : testsupport::PerturbedScenes(eyes)) {
      vision::LiveDetector live;  // a fresh one per frame: every frame found by a full search
      ASSERT_TRUE(live.Load(Models(), nullptr));
      vision::LiveDetector::Measures m;
      // An ASSERT, since m is worth reading only after kMeasured.
      ASSERT_EQ(live.Measure(Grey(scene.frame), cv::Rect(), &m), vision::LiveDetector::kMeasured) << scene.name;
      if (eyes == Eyes::Open) {
        // The two bounds leave a band from 4 to 6 that no scene may fall into, so a threshold
        // inside it separates open from shut eyes.
        EXPECT_GT(m.a, 6.0f) << scene.name;
        EXPECT_GT(m.b, 6.0f) << scene.name;
      } else {
        EXPECT_LT(m.a, 4.0f) << scene.name;
        EXPECT_LT(m.b, 4.0f) << scene.name;
      }
    }
  }
}

// At 130 px the scene shows more of the suit, where the cascade also finds a larger false box:
// the face nearer the middle is measured.
TEST(EyeMeasures, HoldForSmallAndLargeFaces) {
  for (int box : {110, 130, 240}) {
    for (Eyes eyes : {Eyes::Open, Eyes::Closed}) {
      vision::LiveDetector live;
      ASSERT_TRUE(live.Load(Models(), nullptr));
      vision::LiveDetector::Measures m;
      // Keeps the face centred in the 640x480 frame at each size: a box of 110 starts at (265,
      // 185), one of 240 at (200, 120).
      const cv::Mat scene = testsupport::FaceScene(320 - box / 2, 240 - box / 2, eyes, box);
      ASSERT_EQ(live.Measure(Grey(scene), cv::Rect(), &m), vision::LiveDetector::kMeasured) << box;
      if (eyes == Eyes::Open) {
        // The weaker of the two values has to clear the bound: the smaller one for open eyes, the
        // larger one for shut eyes.
        EXPECT_GT(std::min(m.a, m.b), 6.0f) << box;
      } else {
        EXPECT_LT(std::max(m.a, m.b), 4.0f) << box;
      }
    }
  }
}

TEST(FaceDetector, FollowsTheFaceAndStillSeesASecondPersonOrANewScene) {
  // One detector serves the whole test, because LastSource() depends on the frames it saw before.
  // Reordering the Detect calls changes the expected sources.
  vision::FaceDetector detector;
  ASSERT_TRUE(detector.Load(Models(), nullptr));
  using Source = vision::FaceDetector::Source;
  const std::vector<testsupport::Perturbed> frames = testsupport::PerturbedScenes(Eyes::Open);
  ASSERT_EQ(detector.Detect(Grey(frames[0].frame)).size(), 1u);
  EXPECT_EQ(detector.LastSource(), Source::FullSearch);
  // The next camera frames (compressed, noisy): the face is followed, not searched for.
  for (const char* next : {"jpeg60", "noise8"}) {
    // next has to be the name of one of the PerturbedScenes, as the iterator is dereferenced right
    // after the search.
    const auto frame = std::find_if(frames.begin(), frames.end(), [&](const auto& f) { return f.name == next; });
    const std::vector<cv::Rect> followed = detector.Detect(Grey(frame->frame));
    ASSERT_EQ(followed.size(), 1u) << next;
    EXPECT_EQ(detector.LastSource(), Source::Followed) << next;
    // A box of 168 pixels centred in 640x480 starts at 320 - 84 = 236 and 240 - 84 = 156.
    EXPECT_NEAR(followed[0].x, 236, 8) << next;
    EXPECT_NEAR(followed[0].y, 156, 8) << next;
  }
  // Shut eyes are the same face, still followed.
  EXPECT_EQ(detector.Detect(Grey(testsupport::CentredFaceScene(Eyes::Closed))).size(), 1u);
  EXPECT_EQ(detector.LastSource(), Source::Followed);
  // The same frame again (the collection polls faster than the camera delivers): not searched.
  EXPECT_EQ(detector.Detect(Grey(testsupport::CentredFaceScene(Eyes::Closed))).size(), 1u);
  // The picture is converted again into another cv::Mat, so the match has to come from equal
  // pixels.
  EXPECT_EQ(detector.LastSource(), Source::Cached);
  // A second person beside the first changes the picture outside the followed face.
  EXPECT_EQ(detector.Detect(Grey(testsupport::TwoFacesScene())).size(), 2u);
  EXPECT_EQ(detector.LastSource(), Source::FullSearch);
  // An empty picture must give no box at all, not the last ones found.
  EXPECT_TRUE(detector.Detect(Grey(testsupport::NoFaceScene())).empty());
}

TEST(FaceDetector, BoxesAreTopLeftInFullFramePixels) {
  vision::FaceDetector detector;
  ASSERT_TRUE(detector.Load(Models(), nullptr));
  // The second point moves only x and the third moves both, so swapped axes or box centres in
  // place of corners (84 pixels off) would miss the tolerance of 8.
  for (cv::Point at : {cv::Point(236, 156), cv::Point(300, 156), cv::Point(120, 60)}) {
    const std::vector<cv::Rect> faces = detector.Detect(Grey(testsupport::FaceScene(at.x, at.y)));
    ASSERT_EQ(faces.size(), 1u) << at;
    EXPECT_NEAR(faces[0].x, at.x, 8) << at;
    EXPECT_NEAR(faces[0].y, at.y, 8) << at;
    EXPECT_NEAR(faces[0].width, 168, 20) << at;
  }
}

TEST(VisionApi, InitRefusesMissingModelsAndBadParameters) {
  testsupport::TempDir dir;
  const vision::LibraryParams params;
  // Starts as a non-null dummy, so that the null check below proves that a failed Init overwrites
  // the handle.
  vision::FaceDetectorHandle handle = reinterpret_cast<vision::FaceDetectorHandle>(1);
  EXPECT_EQ(vision::NRwFaceDetector_Init(&params, &handle, (dir.path() + "none/").c_str(), "", 0),
            vision::kInitModelMissing);
  EXPECT_EQ(handle, nullptr);
  // The folder exists this time but holds no models, and the answer is the same as for a missing
  // folder.
  EXPECT_EQ(vision::NRwFaceDetector_Init(&params, &handle, dir.path().c_str(), "", 0), vision::kInitModelMissing);
  // The models are present in this call, so the refusal can come only from the mode.
  vision::LibraryParams wrongMode;
  wrongMode.mode = 1;
  EXPECT_EQ(vision::NRwFaceDetector_Init(&wrongMode, &handle, Models().c_str(), "", 0), vision::kInitBadParams);
  ASSERT_EQ(vision::NRwFaceDetector_Init(&params, &handle, Models().c_str(), "", 0), vision::kInitOk);
  ASSERT_NE(handle, nullptr);
  vision::DetectorParams sizes;
  // A refused parameter set leaves the handle usable: the detection further down still succeeds
  // with it.
  sizes.minFace = 0;
  EXPECT_FALSE(vision::NRwFaceDetector_InitParam(handle, &sizes));
  std::vector<vision::FaceInfo> faces;
  EXPECT_EQ(vision::NRwFaceDetector_DetectFaceFast(handle, nullptr, 640, 480, 640, &faces), 2);
  const cv::Mat grey = Grey(testsupport::CentredFaceScene());
  // A stride of 639 bytes cannot hold a row of 640 grey pixels, so it is refused like the null
  // image above.
  EXPECT_EQ(vision::NRwFaceDetector_DetectFaceFast(handle, grey.data, 640, 480, 639, &faces), 2);
  ASSERT_EQ(vision::NRwFaceDetector_DetectFaceFast(handle, grey.data, 640, 480, 640, &faces), 0);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_NEAR(faces[0].x, 236, 8);
  vision::NRwFaceDetector_Finalize(handle);
}

TEST(VisionApi, LivenessFillsOnlyMeasuredRecordsAndOnlyForAFaceInPlace) {
  const vision::LibraryParams params;
  vision::LiveDetectorHandle handle = nullptr;
  ASSERT_EQ(vision::NDynamicLiveDetector_Init(&params, &handle, Models().c_str(), "", 0), vision::kInitOk);
  vision::LiveRecord record{};
  // A marker value: it must survive both refused calls below, which shows that the record is
  // written only on success.
  record.measures[0] = -1.0f;
  // The face box starts at x 420, to the right of the area passed below, which spans x 200 to 400.
  const cv::Mat away = Grey(testsupport::FaceScene(420, 156, Eyes::Open, 150));
  EXPECT_EQ(vision::NDynamicLiveDetector_Dynamic(handle, away.data, 640, 480, 640, 200, 100, 200, 200, &record),
            vision::LiveDetector::kFaceOutOfPlace);
  const cv::Mat none = Grey(testsupport::NoFaceScene());
  EXPECT_EQ(vision::NDynamicLiveDetector_Dynamic(handle, none.data, 640, 480, 640, 200, 100, 200, 200, &record),
            vision::LiveDetector::kNoFace);
  EXPECT_EQ(record.measures[0], -1.0f);
  const cv::Mat centred = Grey(testsupport::CentredFaceScene());
  ASSERT_EQ(vision::NDynamicLiveDetector_Dynamic(handle, centred.data, 640, 480, 640, 200, 100, 200, 200, &record), 0);
  EXPECT_GT(record.measures[0], 6.0f);
  EXPECT_GT(record.measures[1], 6.0f);
  // Next to the two eye measures, the record carries the left edge of the face, 236 for the
  // centred scene.
  EXPECT_NEAR(record.measures[2], 236, 8);
  vision::NDynamicLiveDetector_Finalize(handle);
}

}  // namespace
