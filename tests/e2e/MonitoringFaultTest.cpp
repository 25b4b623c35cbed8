// The cloud store failing while monitoring runs, end to end: the real program with a recorded
// camera photographs every second and takes a screenshot every 1.5 s; the simulator's store or its
// token service fails for a while, then recovers. What counts is what the page received, what the
// store holds, the monitoring log, and that the exam goes on with nothing shown to the candidate.
#include <gtest/gtest.h>

#include <functional>

#include "support/E2eFixture.h"
#include "support/SimCloudStore.h"
#include "support/TestSupport.h"
#include "support/face/E2eCamera.h"

namespace {

using namespace std::chrono_literals;
using testsupport::E2eFixture;
using testsupport::SimEvent;

using testsupport::JsonMember;

// The page's results of one callback from index `from` on (the order they reached the page).
std::vector<std::string> Results(E2eFixture& e2e, const std::string& callback, size_t from) {
  std::vector<std::string> values;
  auto all = e2e.PageResults("callback", callback);
  for (size_t i = from; i < all.size(); ++i) values.push_back(all[i].notes["value"]);
  return values;
}

// Waits for a result of callback after index `from` that match accepts; its JSON, "" at the limit.
std::string WaitResult(E2eFixture& e2e, const std::string& callback, size_t from,
                       const std::function<bool(const std::string&)>& match, std::chrono::milliseconds limit = 20s) {
  std::string found;
  e2e.WaitUntil(
      callback + " result after #" + std::to_string(from),
      [&] {
        for (const std::string& v : Results(e2e, callback, from))
          if (match(v)) {
            found = v;
            return true;
          }
        return false;
      },
      limit);
  return found;
}

bool Stored(E2eFixture& e2e, const std::string& objectId) {
  return !objectId.empty() && !testsupport::CloudObject(e2e.sim(), objectId).objectId.empty();
}

class MonitoringFault : public ::testing::Test {
 protected:
  testsupport::TempDir dir_;
  testsupport::E2eCamera camera_{dir_.path()};
  E2eFixture e2e_{WithCamera(camera_)};

  static testsupport::E2eOptions WithCamera(const testsupport::E2eCamera& camera) {
    testsupport::E2eOptions options;
    options.settings = camera.Settings();
    return options;
  }

  // Web login, exam page, the candidate's IM login (the page's cookies reach the client, so its
  // cloud requests carry the session), the face check (the camera runs), then monitoring every
  // second and automatic screenshots every 1.5 s; true once both have uploaded once.
  bool StartMonitoring() {
    e2e_.PageLogin();
    if (!e2e_.StartProgram() || !e2e_.WaitPageResult("loaded", "main", 60s) ||
        !e2e_.WaitUntil(
            "the candidate's IM login", [&] { return !e2e_.ImSession().empty(); }, 30s))
      return false;
    e2e_.PagePress("main", "OpenFaceCheck");
    auto check = e2e_.WaitPageResult("callback", "CLIENT_FACE_RECOGNITION_BLINK", 60s);
    if (!check || JsonMember(check->notes["value"], "collectStatus") != "1") return false;
    const std::string monitor = R"({"enable":1,"internalTime":1000,"funconfig":{"type":"faceMonitor"}})";
    const std::string capture = R"({"enable":1,"internalTime":1500,"funconfig":{"type":"screenCapture"}})";
    e2e_.PagePress("main", "OpenFaceMonitor", &monitor);
    e2e_.PagePress("main", "ScreenAndCapture", &capture);
    return !WaitResult(e2e_, "CLIENT_FACE_COLLECTION", 0,
                       [&](const std::string& v) { return Stored(e2e_, JsonMember(v, "objectId")); })
                .empty() &&
           !WaitResult(e2e_, "CLIENT_SNAP_SHOT", 0, [](const std::string& v) {
              return JsonMember(v, "captureStatus") == "1";
            }).empty();
  }
};

// Each way the store fails while monitoring runs: every photograph's and screenshot's result
// still reaches the page, with an empty object id and status 0, face_monitor.txt names the
// failure, nothing comes over the exam window, and once the store is back the next tick's
// photograph and screenshot are stored and handed to the page again.
TEST_F(MonitoringFault, TheCloudStoreFailsAndRecoversWhileTheExamGoesOn) {
  ASSERT_TRUE(e2e_.ok()) << e2e_.error();
  ASSERT_TRUE(StartMonitoring()) << e2e_.LastWait() << "\n" << e2e_.ProgramLog("face_monitor.txt");
  // The exam window (the monitor window lives inside it).
  const auto windowsBefore = e2e_.ProgramWindows();
  ASSERT_EQ(windowsBefore.size(), 1u);

  // What the simulator must have seen of the failing requests since index `from` of its log.
  auto sawFault = [&](const std::string& endpoint, const std::function<bool(SimEvent&)>& failed, size_t from) {
    auto events = e2e_.sim().Events(endpoint);
    for (size_t i = from; i < events.size(); ++i)
      if (failed(events[i])) return true;
    return false;
  };
  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* logged;    // the reason face_monitor.txt gives
    const char* endpoint;  // where the simulator saw the failure
    std::function<bool(SimEvent&)> failed;
  };
  const Case cases[] = {
      {"the store refuses uploads", [&] { e2e_.sim().Configure("cloud.refuse_uploads", "all"); }, "存储服务暂不可用",
       "/upload", [](SimEvent& e) { return e.notes["refused"] == "1"; }},
      {"the token service answers 500",
       [&] { e2e_.sim().SetFault("/api/token/uservalid", {.mode = "status", .status = 500}); }, "status_code:500",
       "/api/token/uservalid", [](SimEvent& e) { return e.fault == "status"; }},
      {"the upload's connection drops", [&] { e2e_.sim().SetFault("/upload", {.mode = "drop"}); },
       "curl_easy_perform failure", "/upload", [](SimEvent& e) { return e.fault == "drop"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t photos = e2e_.PageResults("callback", "CLIENT_FACE_COLLECTION").size();
    const size_t shots = e2e_.PageResults("callback", "CLIENT_SNAP_SHOT").size();
    const size_t logSize = e2e_.ProgramLog("face_monitor.txt").size();
    const size_t seen = e2e_.sim().Events(c.endpoint).size();
    c.fail();
    // A tick already under way may still upload: the first failed result counts.
    const std::string photo = WaitResult(e2e_, "CLIENT_FACE_COLLECTION", photos,
                                         [](const std::string& v) { return JsonMember(v, "objectId").empty(); });
    ASSERT_FALSE(photo.empty()) << e2e_.LastWait() << "\n" << e2e_.ProgramLog("face_monitor.txt").substr(logSize);
    EXPECT_EQ(JsonMember(photo, "funconfig"), R"({"type":"faceMonitor"})") << photo;
    EXPECT_NE(JsonMember(photo, "picCollectTime"), "<missing>") << photo;
    const std::string shot = WaitResult(e2e_, "CLIENT_SNAP_SHOT", shots,
                                        [](const std::string& v) { return JsonMember(v, "captureStatus") == "0"; });
    ASSERT_FALSE(shot.empty()) << e2e_.LastWait() << "\n" << e2e_.ProgramLog("face_monitor.txt").substr(logSize);
    EXPECT_EQ(JsonMember(shot, "objectId"), "") << shot;
    EXPECT_EQ(JsonMember(shot, "collectStatus"), "0") << shot;
    EXPECT_EQ(JsonMember(shot, "frontFaceId"), "") << shot;
    EXPECT_EQ(JsonMember(shot, "funconfig"), R"({"type":"screenCapture"})") << shot;
    // One line for each failed upload, with the reason.
    const std::string logged = e2e_.ProgramLog("face_monitor.txt").substr(logSize);
    for (const char* line :
         {"人脸捕获时,上传图片失败,img:[", "fun:[CFaceDetectionController::ScreenCut],img:[", "截屏下的抓拍功能,img:["})
      EXPECT_NE(logged.find(line), std::string::npos) << line << "\n" << logged;
    EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    EXPECT_TRUE(sawFault(c.endpoint, c.failed, seen));

    // The store is back: the next photograph and screenshot are stored and reach the page.
    const size_t photosFailed = e2e_.PageResults("callback", "CLIENT_FACE_COLLECTION").size();
    const size_t shotsFailed = e2e_.PageResults("callback", "CLIENT_SNAP_SHOT").size();
    e2e_.sim().ClearFaults();
    e2e_.sim().Configure("cloud.refuse_uploads", "");
    const std::string again = WaitResult(e2e_, "CLIENT_FACE_COLLECTION", photosFailed,
                                         [&](const std::string& v) { return Stored(e2e_, JsonMember(v, "objectId")); });
    EXPECT_FALSE(again.empty()) << e2e_.LastWait() << "\n" << e2e_.ProgramLog("face_monitor.txt").substr(logSize);
    const std::string shotAgain = WaitResult(e2e_, "CLIENT_SNAP_SHOT", shotsFailed, [&](const std::string& v) {
      return JsonMember(v, "captureStatus") == "1" && Stored(e2e_, JsonMember(v, "objectId")) &&
             Stored(e2e_, JsonMember(v, "frontFaceId"));
    });
    EXPECT_FALSE(shotAgain.empty()) << e2e_.LastWait();

    // Nothing was shown to the candidate: no window came over the exam window.
    auto windows = e2e_.ProgramWindows();
    ASSERT_EQ(windows.size(), windowsBefore.size());
    for (size_t i = 0; i < windows.size(); ++i) EXPECT_EQ(windows[i].id, windowsBefore[i].id);
    EXPECT_TRUE(e2e_.ProgramRunning());
  }
  // The exam goes on to its normal end (Ctrl+Q in the exam window).
  ASSERT_TRUE(e2e_.Click(640, 700));
  ASSERT_TRUE(e2e_.Keys("ctrl+q"));
  int status = -1;
  ASSERT_TRUE(e2e_.WaitProgramExit(30s, &status)) << e2e_.LastWait();
  EXPECT_EQ(status, 0);
}

}  // namespace
