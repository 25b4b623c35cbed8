// The face features end to end: the real program, a recorded camera (a clip of a real face that
// blinks, as the camera of a one-camera machine), the simulated exam page and cloud store, and a
// proctor on the IM server. What counts is what the page received and what the store holds.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <set>

#include "support/E2eFixture.h"
#include "support/SimCloudStore.h"
#include "support/TestSupport.h"
#include "support/camera/CameraClips.h"
#include "support/face/FaceScenes.h"

namespace {

using namespace std::chrono_literals;
using testsupport::E2eFixture;

using testsupport::JsonMember;

struct Camera {
  testsupport::TempDir dir;
  std::string clip = testsupport::WriteBlinkClip(dir.path());
  std::string tree = testsupport::WriteOneCameraTree(dir.path() + "devices/");
};

testsupport::E2eOptions WithCamera(const Camera& camera) {
  testsupport::E2eOptions options;
  options.settings = {{"camera", "source", camera.clip},
                      {"camera", "devices_root", camera.tree},
                      {"camera", "open_pause_ms", "0"},
                      {"camera", "source_loop", "1"}};
  return options;
}

// Web login, exam page, then the page's face check until its result; returns that result.
std::string FaceCheck(E2eFixture& e2e) {
  e2e.PageLogin();
  EXPECT_TRUE(e2e.StartProgram()) << e2e.error();
  EXPECT_TRUE(e2e.WaitPageResult("loaded", "main", 60s)) << e2e.LastWait();
  // The page's cookies reach the client first (its IM login), so its own requests (the cloud
  // token) carry the candidate's session.
  EXPECT_TRUE(e2e.WaitUntil(
      "the candidate's IM login", [&] { return !e2e.ImSession().empty(); }, 30s))
      << e2e.LastWait();
  EXPECT_TRUE(e2e.PagePress("main", "OpenFaceCheck"));
  EXPECT_TRUE(e2e.WaitUntil(
      "the face window",
      [&] {
        for (const auto& w : e2e.ProgramWindows())
          if (w.viewable && w.width == 1280 && w.height == 700) return true;
        return false;
      },
      30s))
      << e2e.LastWait();
  EXPECT_TRUE(e2e.WaitProgramLog("carmera.txt", "m_curCapture.open success", 30s)) << e2e.LastWait();
  e2e.Screenshot("face-window");
  auto result = e2e.WaitPageResult("callback", "CLIENT_FACE_RECOGNITION_BLINK", 60s);
  EXPECT_TRUE(result) << e2e.LastWait() << "\n" << e2e.ProgramLog("face_check.txt");
  return result ? result->notes["value"] : "";
}

TEST(FaceRun, FaceCheckHandsThePageTheStoredPhotograph) {
  Camera camera;
  E2eFixture e2e(WithCamera(camera));
  ASSERT_TRUE(e2e.ok()) << e2e.error();
  const std::string json = FaceCheck(e2e);
  EXPECT_EQ(JsonMember(json, "collectStatus"), "1") << json;
  EXPECT_EQ(JsonMember(json, "LiveDetectionStatus"), "1") << json;
  testsupport::SimCloudObject photo = testsupport::CloudObject(e2e.sim(), JsonMember(json, "currentFaceId"));
  ASSERT_FALSE(photo.objectId.empty()) << json;
  EXPECT_EQ(photo.uid, 10001);
  EXPECT_NE(photo.filename.find("_collect.jpg"), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(photo.path).substr(0, 3), "\xFF\xD8\xFF");
}

TEST(FaceRun, MonitoringEveryTwoSecondsAndTheProctorsScreenCapture) {
  Camera camera;
  E2eFixture e2e(WithCamera(camera));
  ASSERT_TRUE(e2e.ok()) << e2e.error();
  ASSERT_EQ(JsonMember(FaceCheck(e2e), "collectStatus"), "1");

  const std::string monitor =
      R"({"enable":1,"internalTime":2000,"funconfig":{"examId":"examcode","type":"faceMonitor"}})";
  ASSERT_TRUE(e2e.PagePress("main", "OpenFaceMonitor", &monitor));
  ASSERT_TRUE(e2e.WaitUntil(
      "two monitoring results", [&] { return e2e.PageResults("callback", "CLIENT_FACE_COLLECTION").size() >= 2; }, 30s))
      << e2e.LastWait() << "\n"
      << e2e.ProgramLog("face_monitor.txt");
  // The monitor window over the exam page: at the screen's right edge, 100 px down, 214 x 160, its
  // caption bar ("图像拍摄中", #CC2F80ED over #1F2A44) along its bottom.
  const QImage shot(QString::fromStdString(e2e.Screenshot("monitor-window")));
  ASSERT_FALSE(shot.isNull());
  const QColor bar = shot.pixelColor(shot.width() - 214 + 4, 100 + 160 - 4);
  EXPECT_NEAR(bar.red(), 44, 16) << bar.name().toStdString();
  EXPECT_NEAR(bar.green(), 111, 16) << bar.name().toStdString();
  EXPECT_NEAR(bar.blue(), 203, 16) << bar.name().toStdString();
  std::set<std::string> ids;
  for (auto& r : e2e.PageResults("callback", "CLIENT_FACE_COLLECTION")) {
    const std::string id = JsonMember(r.notes["value"], "objectId");
    EXPECT_EQ(JsonMember(r.notes["value"], "funconfig"), R"({"examId":"examcode","type":"faceMonitor"})");
    EXPECT_NE(testsupport::CloudObject(e2e.sim(), id).filename.find("_monitor.jpg"), std::string::npos) << id;
    ids.insert(id);
  }
  EXPECT_GE(ids.size(), 2u);

  // The page registers its snapshot callback (automatic capture off), then the proctor orders one.
  const std::string captureOff = R"({"enable":0})";
  ASSERT_TRUE(e2e.PagePress("main", "ScreenAndCapture", &captureOff));
  ASSERT_TRUE(e2e.WaitPageResult("action", "ScreenAndCapture", 20s)) << e2e.LastWait();
  ASSERT_TRUE(e2e.ProctorCapture(R"({"enable":1,"funconfig":{"by":"proctor"}})"));
  auto snap = e2e.WaitPageResult("callback", "CLIENT_SNAP_SHOT", 30s);
  ASSERT_TRUE(snap) << e2e.LastWait() << "\n" << e2e.ProgramLog("face_monitor.txt") << e2e.ProgramLog("easemob.txt");
  const std::string json = snap->notes["value"];
  EXPECT_EQ(JsonMember(json, "captureStatus"), "1") << json;
  EXPECT_EQ(JsonMember(json, "collectStatus"), "1") << json;
  testsupport::SimCloudObject screen = testsupport::CloudObject(e2e.sim(), JsonMember(json, "objectId"));
  testsupport::SimCloudObject front = testsupport::CloudObject(e2e.sim(), JsonMember(json, "frontFaceId"));
  ASSERT_FALSE(screen.objectId.empty()) << json;
  ASSERT_FALSE(front.objectId.empty()) << json;
  EXPECT_EQ(screen.filename.size(), 13u + 4u) << screen.filename;  // "<ms>.jpg"
  EXPECT_NE(front.filename.find("_monitor.jpg"), std::string::npos);
}

}  // namespace
