// The face controller against a clip camera, scripted face wrappers and the simulator's cloud
// store: what it reports, what the store received, what the exam page would get, what it logged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <thread>

#include "FaceControllerKit.h"
#include "JpegReader.h"
#include "common/Paths.h"
#include "common/Strings.h"
#include "face/CFaceDetectionController.h"
#include "net/ServicesApi.h"
#include "support/FakeDesktop.h"
#include "support/SimCloudStore.h"
#include "support/face/FaceScenes.h"

namespace {

using face::CFaceDetectionController;
using facetest::Env;
using facetest::RecordingDelegate;
using facetest::ScriptedLibraries;

constexpr int kUser = 10001;

using testsupport::JsonMember;

std::string Payload(const std::string& call) { return call.substr(call.find(' ') + 1); }

// Polls condition every 10 ms for up to limit.
bool Within(std::chrono::milliseconds limit, const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

size_t ThreadCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

class FaceController : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Env().sim->Running()) << Env().sim->Error();
    ASSERT_TRUE(Env().loggedIn);
    sim().ClearFaults();
    sim().ClearEvents();
    sim().Configure("cloud.refuse_uploads", "");
    sim().Configure("cloud.empty_token", "");
    sim().Post("/sim/cloud/clear", "");
    Env().UseCameraSource(facetest::NumberedClip("long.avi", 1500));
    desktop_.screen.width = 64;
    desktop_.screen.height = 48;
    desktop_.screen.bgrx.assign(64 * 48 * 4, 0x80);
  }
  testsupport::SimFixture& sim() { return *Env().sim; }

  std::unique_ptr<CFaceDetectionController> MakeController(int cameras) {
    CFaceDetectionController::Options options;
    options.devicesRoot = Env().CameraTree(cameras);
    options.libraries = &libraries_;
    auto controller = std::make_unique<CFaceDetectionController>(net::CServicesApi::Instance(), desktop_, options);
    controller->SetDelegate(&delegate_);
    return controller;
  }
  // Cameras checked and the default one opened.
  std::unique_ptr<CFaceDetectionController> OpenedCamera() {
    auto controller = MakeController(1);
    controller->CheckCameras();
    EXPECT_TRUE(delegate_.WaitFor("OnCameraReady"));
    controller->OpenCamera();
    EXPECT_TRUE(delegate_.WaitFor("OnCameraOpened"));
    EXPECT_EQ(delegate_.Calls("OnCameraOpened"), std::vector<std::string>{"OnCameraOpened 1"});
    EXPECT_EQ(controller->GetCameraState(), CFaceDetectionController::kCameraRunning);
    return controller;
  }

  // One monitoring photograph whose upload the store holds for a while: during runs once the
  // picture is on disk (held() says so), then the upload is awaited.
  void ControllerUploadsHeld(std::unique_ptr<CFaceDetectionController>& controller, const std::function<bool()>& held,
                             const std::function<void()>& during) {
    sim().SetFault("/upload", {.mode = "delay", .delayMs = 2000, .count = 1});
    delegate_.Clear();
    const size_t uploads = sim().Arrivals("/upload").size();
    controller->StartFaceMonitor(kUser);
    ASSERT_TRUE(sim().WaitForArrivals("/upload", uploads + 1, std::chrono::seconds(10), "the held upload"));
    ASSERT_TRUE(Within(std::chrono::milliseconds(1500), held)) << "the picture is not on disk during its upload";
    ASSERT_TRUE(delegate_.Calls("OnMonitorUploaded").empty()) << "the upload was not held";
    during();
    EXPECT_TRUE(delegate_.WaitFor("OnMonitorUploaded"));
  }

  ScriptedLibraries libraries_;
  RecordingDelegate delegate_;
  testsupport::FakeDesktop desktop_;
};

TEST_F(FaceController, OneCameraCollectsTheFaceAndUploadsAPhotographThatDecodes) {
  auto controller = OpenedCamera();
  libraries_.liveAfter = 5;
  controller->StartFaceCollection(kUser);
  ASSERT_TRUE(delegate_.WaitFor("OnCollectState"));
  EXPECT_EQ(delegate_.Calls("OnCollectState"), std::vector<std::string>{"OnCollectState 4"});
  // The hint comes on with the face and goes off when the collection ends, before the upload.
  const std::vector<std::string> calls = delegate_.Calls();
  const std::vector<std::string> tail(calls.end() - 4, calls.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"OnBlinkHint 1", "OnBlinkHint 0", "OnCollectFinished", "OnCollectState 4"}));
  EXPECT_GT(libraries_.samples.load(), 0);  // liveness sampling ran

  const std::string json = controller->CollectionResultJson(4);
  EXPECT_EQ(JsonMember(json, "collectStatus"), "1");
  EXPECT_EQ(JsonMember(json, "LiveDetectionStatus"), "1");
  EXPECT_EQ(JsonMember(json, "collectedFaceId"), "");
  testsupport::SimCloudObject stored = testsupport::CloudObject(sim(), JsonMember(json, "currentFaceId"));
  ASSERT_FALSE(stored.objectId.empty()) << json;
  EXPECT_EQ(stored.uid, kUser);
  EXPECT_NE(stored.filename.find("_collect.jpg"), std::string::npos) << stored.filename;
  facetest::DecodedJpeg photo = facetest::ReadJpeg(stored.path);
  ASSERT_TRUE(photo.ok);
  EXPECT_EQ(photo.width, 320);
  EXPECT_EQ(photo.height, 240);
  // Uploaded: no copy stays behind.
  EXPECT_FALSE(std::filesystem::exists(Env().dir.File("appdata/tempImg/10001/cameraImg/" + stored.filename)));
}

TEST_F(FaceController, TwoTimeOutsInARowUploadAnywayWithCollectStatusZero) {
  auto controller = OpenedCamera();
  libraries_.liveAfter = -1;  // a photograph held up to the camera: never the liveness action
  for (int round = 1; round <= 2; ++round) {
    controller->StartFaceCollection(kUser);
    ASSERT_TRUE(delegate_.WaitFor("OnBlinkHint 1", round));
    // The hint stays on while the face is lost again: over ten of the collection's looks at frames
    // without it.
    const int looks = libraries_.faceChecks;
    libraries_.face = false;
    ASSERT_TRUE(Within(std::chrono::seconds(10), [&] { return libraries_.faceChecks >= looks + 10; }))
        << "the collection stopped looking for the face";
    EXPECT_EQ(delegate_.Calls("OnBlinkHint 0").size(), static_cast<size_t>(round - 1));
    libraries_.face = true;
    controller->SetScanAnimationEnded();
    ASSERT_TRUE(delegate_.WaitFor("OnCollectStep", round));
    EXPECT_EQ(delegate_.Calls("OnCollectStep").back(), "OnCollectStep " + std::to_string(round));
  }
  EXPECT_EQ(controller->TimeoutCount(), 0);  // reset after the second
  EXPECT_TRUE(delegate_.Calls("OnCollectState").empty());
  controller->UploadFaceCollection(kUser);
  ASSERT_TRUE(delegate_.WaitFor("OnCollectState"));
  EXPECT_EQ(delegate_.Calls("OnCollectState"), std::vector<std::string>{"OnCollectState 3"});
  const std::string json = controller->CollectionResultJson(3);
  EXPECT_EQ(JsonMember(json, "collectStatus"), "0");
  EXPECT_EQ(JsonMember(json, "LiveDetectionStatus"), "1");
  EXPECT_FALSE(testsupport::CloudObject(sim(), JsonMember(json, "currentFaceId")).objectId.empty()) << json;
}

TEST_F(FaceController, UploadFailureStillFinishesWithCollectStatusOneAndTheReasonLogged) {
  auto controller = OpenedCamera();
  libraries_.liveAfter = 1;
  sim().Configure("cloud.refuse_uploads", "all");
  controller->StartFaceCollection(kUser);
  ASSERT_TRUE(delegate_.WaitFor("OnCollectState"));
  EXPECT_EQ(delegate_.Calls("OnCollectState"), std::vector<std::string>{"OnCollectState 4"});
  EXPECT_EQ(controller->CollectionResultJson(4),
            R"({"collectedFaceId":"","currentFaceId":"","collectStatus":1,"LiveDetectionStatus":0})");
  EXPECT_TRUE(testsupport::CloudObjects(sim()).empty());
  const std::string log = Env().Log(L"face_check.txt");
  EXPECT_NE(log.find("_collect.jpg],time:["), std::string::npos) << log;
  EXPECT_NE(log.find("err:[存储服务暂不可用],人脸检测时,上传图片失败"), std::string::npos) << log;
  EXPECT_EQ(sim().Events("/upload").size(), 1u);
}

TEST_F(FaceController, CameraCountDecidesBetweenOpeningTheListAndTheCheckWindow) {
  {
    auto controller = MakeController(2);
    controller->CheckCameras();
    ASSERT_TRUE(delegate_.WaitFor("OnCameraList"));
    EXPECT_EQ(delegate_.Calls("OnCamera"), std::vector<std::string>{"OnCameraList [Camera 1] [Camera 2]"});
    EXPECT_TRUE(controller->HasSeveralCameras());
    EXPECT_EQ(controller->GetCameraState(), CFaceDetectionController::kCameraFound);
    delegate_.Clear();
    controller->ListCameras();  // "change camera" after a time-out: the same list again
    ASSERT_TRUE(delegate_.WaitFor("OnCameraList"));
    controller->OpenCameraAt(0);
    ASSERT_TRUE(delegate_.WaitFor("OnCameraSelected"));
    EXPECT_EQ(delegate_.Calls("OnCameraSelected"), std::vector<std::string>{"OnCameraSelected 1 "});
    EXPECT_EQ(controller->GetCameraState(), CFaceDetectionController::kCameraRunning);
  }
  delegate_.Clear();
  {
    auto controller = MakeController(0);
    controller->CheckCameras();
    ASSERT_TRUE(delegate_.WaitFor("OnCameraCheckNeeded"));
    EXPECT_EQ(controller->GetCameraState(), CFaceDetectionController::kNotPrepared);
    controller->OpenCamera();  // not prepared: nothing to open, the flow goes on
    ASSERT_TRUE(delegate_.WaitFor("OnCameraOpened"));
    EXPECT_EQ(delegate_.Calls("OnCameraOpened"), std::vector<std::string>{"OnCameraOpened 1"});
  }
  delegate_.Clear();
  {
    Env().UseCameraSource(Env().dir.File("no-such-clip.avi"));
    auto controller = MakeController(1);
    controller->CheckCameras();
    ASSERT_TRUE(delegate_.WaitFor("OnCameraReady"));
    controller->OpenCamera();
    ASSERT_TRUE(delegate_.WaitFor("OnCameraOpened"));
    EXPECT_EQ(delegate_.Calls("OnCameraOpened"), std::vector<std::string>{"OnCameraOpened 0"});
    controller->OpenCameraAt(0);
    ASSERT_TRUE(delegate_.WaitFor("OnCameraSelected"));
    EXPECT_EQ(delegate_.Calls("OnCameraSelected"), std::vector<std::string>{"OnCameraSelected 0 启动摄像头失败"});
  }
}

TEST_F(FaceController, ConfigurationsAreStoredAndParseErrorsLogged) {
  auto controller = MakeController(1);
  face::FunctionConfig monitor =
      controller->ParseFaceMonitor(R"({"enable":"1","internal":"3000","internalTime":5000})");
  EXPECT_TRUE(monitor.enable);
  EXPECT_EQ(monitor.interval, 3000);
  EXPECT_EQ(controller->FaceMonitorConfig(), monitor);
  controller->ParseScreenCaptureByAutomatic(R"({"enable":1,"internalTime":60000,"funconfig":{"type":"auto"}})");
  EXPECT_EQ(controller->AutoCaptureConfig(), (face::FunctionConfig{true, 60000, R"({"type":"auto"})"}));
  EXPECT_TRUE(controller->ParseScreenCuttingData(R"({"is_open":true})"));

  struct Case {
    std::function<void()> call;
    const char* function;
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {[&] { controller->ParseFaceMonitor(""); }, "ParseFaceMonitor", "", "Json is empty!"},
      {[&] { controller->ParseScreenCaptureByHand("{oops"); }, "ParseScreenCaptureByHand", "{oops",
       "Document, parse failed!\r\n"},
      {[&] { controller->ParseScreenCaptureByAutomatic("[1]"); }, "ParseScreenCaptureByAutomatic", "[1]",
       "document is null!\r\n"},
      {[&] { EXPECT_FALSE(controller->ParseScreenCuttingData("null")); }, "ParseScreenCuttingData", "null",
       "document is null!\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    c.call();
    const std::string log = Env().Log(L"json_parser.txt");
    const std::string head = std::string("fun:[CFaceDetectionController::") + c.function + "],time:[";
    const size_t at = log.rfind(head);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find(std::string("],json:[") + c.json + "],err:[" + c.error + "]", at), std::string::npos) << log;
  }
  // A broken configuration switches that function off.
  EXPECT_EQ(controller->FaceMonitorConfig(), face::FunctionConfig{});
  EXPECT_EQ(controller->AutoCaptureConfig(), face::FunctionConfig{});
}

TEST_F(FaceController, MonitoringPhotographJsonWithTheStoresObjectIdAndBusyTicksDropped) {
  auto controller = OpenedCamera();
  controller->ParseFaceMonitor(R"({"enable":1,"internalTime":2000,"funconfig":{"examId":"e1"}})");
  sim().SetFault("/upload", {.mode = "delay", .delayMs = 600, .count = 1});
  controller->StartFaceMonitor(kUser);
  // (A camera that gave no current frame meanwhile makes no upload: its log says so.)
  ASSERT_TRUE(sim().WaitForArrivals("/upload", 1, std::chrono::seconds(10), "the first photograph's upload"))
      << delegate_.Calls("OnMonitorUploaded").size() << " reports; " << Env().Log(L"face_monitor.txt");
  controller->StartFaceMonitor(kUser);  // the first is still uploading (held in the store): dropped
  ASSERT_TRUE(delegate_.WaitFor("OnMonitorUploaded"));
  // A tick that was taken would have replaced the first worker and uploaded before its report.
  EXPECT_EQ(sim().Arrivals("/upload").size(), 1u) << "the dropped tick uploaded a photograph";
  ASSERT_EQ(delegate_.Calls("OnMonitorUploaded").size(), 1u);
  EXPECT_EQ(sim().Events("/upload").size(), 1u);
  // The worker reports before it clears its busy flag: a tick right after the report can still be
  // dropped, so the next one is given until the controller takes it (it must, once idle).
  auto tickUntilTaken = [&](size_t calls) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      controller->StartFaceMonitor(kUser);
      if (delegate_.WaitFor("OnMonitorUploaded", calls, std::chrono::seconds(4))) return true;
    }
    return false;
  };
  ASSERT_TRUE(tickUntilTaken(2));  // idle again: taken

  std::vector<std::string> results = delegate_.Calls("OnMonitorUploaded");
  std::vector<std::string> ids;
  for (const std::string& r : results) {
    const std::string json = Payload(r);
    ASSERT_EQ(json.rfind(R"({"similarity":0,"recognizeStatus":0,"status":false,"backObjectId":"","objectId":")", 0), 0u)
        << json;
    EXPECT_LT(json.find("\"objectId\""), json.find("\"picCollectTime\""));
    EXPECT_LT(json.find("\"picCollectTime\""), json.find("\"completeTime\""));
    EXPECT_LT(json.find("\"completeTime\""), json.find("\"funconfig\""));
    EXPECT_EQ(JsonMember(json, "funconfig"), R"({"examId":"e1"})");
    EXPECT_EQ(JsonMember(json, "picCollectTime").size(), 13u);
    testsupport::SimCloudObject stored = testsupport::CloudObject(sim(), JsonMember(json, "objectId"));
    EXPECT_NE(stored.filename.find("_monitor.jpg"), std::string::npos) << json;
    ids.push_back(stored.objectId);
  }
  EXPECT_NE(ids[0], ids[1]);

  // A failed upload: empty object id, no completeTime member lost order, the reason logged.
  sim().Configure("cloud.refuse_uploads", "1");
  ASSERT_TRUE(tickUntilTaken(3));
  const std::string failed = Payload(delegate_.Calls("OnMonitorUploaded").back());
  EXPECT_EQ(JsonMember(failed, "objectId"), "");
  EXPECT_NE(Env().Log(L"face_monitor.txt").find("人脸捕获时,上传图片失败,img:["), std::string::npos);
}

TEST_F(FaceController, ScreenshotWithAndWithoutTheCamera) {
  auto controller = MakeController(1);
  // An order without monitoring carries a configuration of its own: had it started a capture, that
  // capture's report (or a second one) would show below.
  controller->ParseScreenCaptureByHand(R"({"enable":1,"funconfig":"order without monitoring"})");
  controller->CaptureNow(kUser);  // no monitoring (no monitor window): nothing
  EXPECT_TRUE(delegate_.Calls("OnScreenCaptureUploaded").empty());
  EXPECT_TRUE(sim().Events("/upload").empty());
  controller->ParseScreenCaptureByHand(R"({"enable":1,"funconfig":"by proctor"})");
  controller->StartMonitorPreview(kUser);
  controller->CaptureNow(kUser);  // camera not started
  ASSERT_TRUE(delegate_.WaitFor("OnScreenCaptureUploaded"));
  ASSERT_EQ(delegate_.Calls("OnScreenCaptureUploaded").size(), 1u);
  EXPECT_EQ(sim().Arrivals("/upload").size(), 1u) << "one screenshot, no photograph (the camera is off)";
  std::string json = Payload(delegate_.Calls("OnScreenCaptureUploaded").back());
  EXPECT_EQ(JsonMember(json, "captureStatus"), "1");
  EXPECT_EQ(JsonMember(json, "collectStatus"), "0");
  EXPECT_EQ(JsonMember(json, "frontFaceId"), "");
  EXPECT_EQ(JsonMember(json, "funconfig"), "by proctor");
  testsupport::SimCloudObject shot = testsupport::CloudObject(sim(), JsonMember(json, "objectId"));
  ASSERT_FALSE(shot.objectId.empty()) << json;
  EXPECT_EQ(shot.filename.size(), 13u + 4u);  // "<ms>.jpg"
  facetest::DecodedJpeg jpeg = facetest::ReadJpeg(shot.path);
  EXPECT_TRUE(jpeg.ok && jpeg.baseline);
  EXPECT_EQ(jpeg.width, 64);
  EXPECT_NE(Env().Log(L"face_monitor.txt").find("截屏下的抓拍功能,img:[],time:["), std::string::npos);
  EXPECT_NE(Env().Log(L"face_monitor.txt").find("err:[摄像头未开启]"), std::string::npos);

  // With the camera running the photograph comes along; a screen that cannot be captured gives -1.
  delegate_.Clear();
  controller = OpenedCamera();
  controller->ParseScreenCaptureByAutomatic(R"({"enable":1,"internalTime":1000,"funconfig":"auto"})");
  desktop_.available = false;
  controller->StartAutoScreenCapture(kUser);
  ASSERT_TRUE(delegate_.WaitFor("OnScreenCaptureUploaded"));
  json = Payload(delegate_.Calls("OnScreenCaptureUploaded").back());
  EXPECT_EQ(JsonMember(json, "captureStatus"), "-1");
  EXPECT_EQ(JsonMember(json, "objectId"), "");
  EXPECT_EQ(JsonMember(json, "collectStatus"), "1");
  EXPECT_EQ(JsonMember(json, "funconfig"), "auto");
  testsupport::SimCloudObject photo = testsupport::CloudObject(sim(), JsonMember(json, "frontFaceId"));
  EXPECT_NE(photo.filename.find("_monitor.jpg"), std::string::npos) << json;
  const std::string log = Env().Log(L"face_monitor.txt");
  EXPECT_NE(log.find("err:[截屏失败]"), std::string::npos);
  EXPECT_NE(log.find("fun:[CFaceDetectionController::CaptureFromEasemob],img:["), std::string::npos);
  EXPECT_NE(log.find("],obj:[" + photo.objectId + "]"), std::string::npos);
}

TEST_F(FaceController, PreviewPicturesCycleThroughTwentyFilesUntilStopAll) {
  auto controller = OpenedCamera();
  controller->ParseFaceMonitor(R"({"enable":1,"internalTime":2000})");
  controller->StartMonitorPreview(kUser);
  ASSERT_TRUE(delegate_.WaitFor("OnMonitorImage", 22));
  std::vector<std::string> images = delegate_.Calls("OnMonitorImage");
  // The counter starts at 1, but a turn before the camera's first frame saves no file and reports
  // nothing (a slow machine): the reports follow the counter from the first picture there was.
  const std::string prefix = "OnMonitorImage " + Env().dir.path() + "appdata/tempImg/10001/cameraImg/face_collect_";
  ASSERT_EQ(images[0].compare(0, prefix.size(), prefix), 0) << images[0];
  const int first = std::atoi(images[0].c_str() + prefix.size());
  ASSERT_GE(first, 1);
  for (size_t i = 0; i < 22; ++i) {
    const int number = static_cast<int>((first - 1 + i) % 20) + 1;
    EXPECT_EQ(images[i], prefix + std::to_string(number) + ".jpg");
  }
  controller->StopAll();
  const size_t after = delegate_.Calls("OnMonitorImage").size();
  // The loop has ended (its pictures go when it ends): nothing can come from it any more.
  for (int n = 1; n <= 20; ++n) {
    const std::string picture =
        Env().dir.path() + "appdata/tempImg/10001/cameraImg/face_collect_" + std::to_string(n) + ".jpg";
    EXPECT_FALSE(std::filesystem::exists(picture)) << picture;
  }
  EXPECT_EQ(delegate_.Calls("OnMonitorImage").size(), after);
  EXPECT_EQ(controller->GetCameraState(), CFaceDetectionController::kNotPrepared);
  EXPECT_EQ(controller->FaceMonitorConfig(), face::FunctionConfig{});
}

// The candidate's pictures: in this account's private folder (0700 folders, 0600 files), on disk
// only while their upload runs, whatever the upload's outcome; the preview pictures go when their
// loop ends, and what an earlier run left (one killed mid-upload) goes when the controller is made.
TEST_F(FaceController, PicturesArePrivateAndLiveOnlyForTheirUpload) {
  namespace fs = std::filesystem;
  const std::string root = Env().dir.File("appdata/tempImg/");
  const std::string camera = root + "10001/cameraImg/";
  testsupport::WriteFile((fs::create_directories(root + "10001/screenImg"), root + "10001/screenImg/1.jpg"), "old");
  auto mode = [](const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
  };
  auto pictures = [&](const std::string& suffix) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
      const std::string name = e.path().filename().string();
      if (e.is_regular_file() && name.size() >= suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        found.push_back(e.path().string());
    }
    return found;
  };
  auto controller = OpenedCamera();
  EXPECT_TRUE(pictures(".jpg").empty()) << "an earlier run's picture is still there";

  controller->ParseFaceMonitor(R"({"enable":1,"internalTime":2000})");
  ControllerUploadsHeld(
      controller, [&] { return !pictures("_monitor.jpg").empty(); },
      [&] {
        const std::vector<std::string> held = pictures("_monitor.jpg");
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(mode(held[0]), 0600u) << held[0];
        for (const std::string& dir : {root, root + "10001/", camera}) EXPECT_EQ(mode(dir), 0700u) << dir;
      });
  EXPECT_TRUE(pictures("_monitor.jpg").empty()) << "the uploaded photograph stayed";

  // A failed upload: gone as well (nothing sends it again).
  sim().Configure("cloud.refuse_uploads", "1");
  delegate_.Clear();
  // The worker reports before it clears its busy flag: a tick right after the last report may be
  // dropped, so ticks go on until one is taken.
  bool reported = false;
  for (int attempt = 0; attempt < 5 && !reported; ++attempt) {
    controller->StartFaceMonitor(kUser);
    reported = delegate_.WaitFor("OnMonitorUploaded", 1, std::chrono::seconds(4));
  }
  ASSERT_TRUE(reported);
  EXPECT_EQ(JsonMember(Payload(delegate_.Calls("OnMonitorUploaded").back()), "objectId"), "");
  EXPECT_TRUE(pictures("_monitor.jpg").empty()) << "the refused photograph stayed";

  // Screenshot and its photograph, then the preview loop.
  controller->ParseScreenCaptureByHand(R"({"enable":1,"funconfig":"x"})");
  controller->StartMonitorPreview(kUser);
  ASSERT_TRUE(delegate_.WaitFor("OnMonitorImage"));
  EXPECT_EQ(mode(pictures("face_collect_1.jpg").at(0)), 0600u);
  controller->CaptureNow(kUser);
  ASSERT_TRUE(delegate_.WaitFor("OnScreenCaptureUploaded"));
  controller->StopAll();
  EXPECT_EQ(pictures(".jpg"), std::vector<std::string>{});
}

// The exam ends while the server holds the collection photograph's upload: the worker is left
// behind after 500 ms and resumes once the answer comes, after the controller is gone. It must
// finish on state of its own (the sanitizer builds catch any touch of the freed controller) and
// never report.
TEST_F(FaceController, AWorkerLeftBehindByTheControllerFinishesTheUploadWithoutIt) {
  const size_t threadsBefore = ThreadCount();
  auto controller = OpenedCamera();
  sim().SetFault("/upload", {.mode = "delay", .delayMs = 2500, .count = 1});
  const std::string dir = common::WideToUtf8(common::GetPictureDir()) + "10001/cameraImg/";
  controller->UploadFaceCollection(kUser);
  ASSERT_TRUE(delegate_.WaitFor("OnCollectFinished")) << "the photograph was not saved";
  ASSERT_TRUE(Within(std::chrono::seconds(10), [&] { return !sim().Events("/api/token/uservalid").empty(); }))
      << "no cloud token request before the upload";
  controller.reset();  // the upload is in the simulator's hands (2.5 s): the worker is orphaned
  delegate_.Clear();

  ASSERT_TRUE(Within(std::chrono::seconds(10), [&] { return !sim().Events("/upload").empty(); }))
      << "the held upload never reached the simulator";
  // Uploaded, so the orphan deletes its file; then it ends.
  const std::vector<testsupport::SimEvent> uploads = sim().Events("/upload");
  std::string photo;
  for (const testsupport::SimUpload& part : uploads[0].files) {
    if (!part.filename.empty()) photo = dir + part.filename;
  }
  ASSERT_FALSE(photo.empty()) << "no file in the upload";
  ASSERT_TRUE(Within(std::chrono::seconds(10), [&] { return !std::filesystem::exists(photo); }))
      << "the orphaned worker did not finish the upload of " << photo;
  ASSERT_TRUE(Within(std::chrono::seconds(10), [&] { return ThreadCount() <= threadsBefore; }))
      << "the orphaned worker's thread did not end (" << ThreadCount() << " threads, " << threadsBefore << " before)";
  EXPECT_EQ(testsupport::CloudObjects(sim()).size(), 1u);
  EXPECT_TRUE(delegate_.Calls().empty()) << ::testing::PrintToString(delegate_.Calls());
}

// The camera stops delivering (its recording ends, as a camera that is unplugged): the face check,
// the monitoring photograph and a screenshot's front photograph fail as with no camera picture
// instead of passing on, or uploading, the last picture as if it were current.
TEST_F(FaceController, ACameraThatStopsDeliveringFailsTheChecksAndUploadsNoOldPicture) {
  Env().UseCameraSource(facetest::NumberedClip("short.avi", 15));
  const size_t cameraLog = Env().Log(L"carmera.txt").size();
  auto controller = OpenedCamera();
  controller->ParseFaceMonitor(R"({"enable":1,"internalTime":2000,"funconfig":"m"})");
  controller->ParseScreenCaptureByHand(R"({"enable":1,"funconfig":"h"})");
  controller->StartMonitorPreview(kUser);
  ASSERT_TRUE(Within(std::chrono::seconds(10), [&] {
    return Env().Log(L"carmera.txt").find("摄像头连接断开", cameraLog) != std::string::npos;
  })) << "the recording's end was not seen";
  ASSERT_TRUE(Within(std::chrono::seconds(3), [&] { return controller->Camera().CopyFreshFrame().empty(); }))
      << "the last picture still counts as current";
  EXPECT_FALSE(controller->Camera().CopyCurrentFrame().empty());  // the preview keeps it
  sim().ClearEvents();

  controller->StartFaceMonitor(kUser);
  ASSERT_TRUE(delegate_.WaitFor("OnMonitorUploaded")) << "no monitoring result";
  const std::string monitor = Payload(delegate_.Calls("OnMonitorUploaded").back());
  EXPECT_EQ(JsonMember(monitor, "objectId"), "") << monitor;
  EXPECT_NE(Env()
                .Log(L"face_monitor.txt")
                .find("_monitor.jpg],time:[" + JsonMember(monitor, "picCollectTime") + "],err:[从opencv中转jpg失败]"),
            std::string::npos);

  controller->CaptureNow(kUser);
  ASSERT_TRUE(delegate_.WaitFor("OnScreenCaptureUploaded")) << "no screenshot result";
  const std::string shot = Payload(delegate_.Calls("OnScreenCaptureUploaded").back());
  EXPECT_EQ(JsonMember(shot, "captureStatus"), "1") << shot;  // the screen itself is fine
  EXPECT_EQ(JsonMember(shot, "frontFaceId"), "") << shot;
  EXPECT_EQ(JsonMember(shot, "collectStatus"), "0") << shot;
  EXPECT_NE(Env().Log(L"face_monitor.txt").find("err:[前置抓拍图片写入失败]"), std::string::npos);

  // The face check finds nothing to look at, and the photograph after the time-outs is none.
  const int checks = libraries_.faceChecks.load();
  controller->StartFaceCollection(kUser);
  // The loop runs once it has switched the preview on; only then can the animation end.
  ASSERT_TRUE(Within(std::chrono::seconds(10), [&] { return controller->Camera().IsPreviewEnabled(); }))
      << "the collection loop did not start";
  controller->SetScanAnimationEnded();
  ASSERT_TRUE(delegate_.WaitFor("OnCollectStep")) << "the collection did not time out";
  EXPECT_TRUE(delegate_.Calls("OnBlinkHint 1").empty());
  EXPECT_EQ(libraries_.faceChecks.load(), checks);  // the detector was never given the old picture
  controller->UploadFaceCollection(kUser);
  ASSERT_TRUE(delegate_.WaitFor("OnCollectState")) << "no collection result";
  const std::string collected = controller->CollectionResultJson(3);
  EXPECT_EQ(JsonMember(collected, "currentFaceId"), "") << collected;
  EXPECT_EQ(JsonMember(collected, "LiveDetectionStatus"), "0") << collected;

  // Only the screenshot reached the store.
  const std::vector<testsupport::SimEvent> uploads = sim().Events("/upload");
  ASSERT_EQ(uploads.size(), 1u);
  for (const testsupport::SimUpload& part : uploads[0].files) {
    EXPECT_EQ(part.filename.find("_monitor"), std::string::npos) << part.filename;
  }
}

// The program's own face wrappers on recordings of a real face: a candidate who blinks is
// collected and uploaded; a photograph held up to the camera is found but never passes the
// liveness test, so only the scan animation's end (about 6 s) ends the collection.
TEST_F(FaceController, RealWrappersCollectABlinkingFaceAndTimeOutOnAPhotograph) {
  testsupport::TempDir clips;
  Env().UseCameraSource(testsupport::WriteBlinkClip(clips.path()));
  CFaceDetectionController::Options options;
  options.devicesRoot = Env().CameraTree(1);
  {
    CFaceDetectionController controller(net::CServicesApi::Instance(), desktop_, options);
    controller.SetDelegate(&delegate_);
    controller.CheckCameras();
    ASSERT_TRUE(delegate_.WaitFor("OnCameraReady"));
    controller.OpenCamera();
    ASSERT_TRUE(delegate_.WaitFor("OnCameraOpened"));
    controller.StartFaceCollection(kUser);
    ASSERT_TRUE(delegate_.WaitFor("OnCollectState", 1, std::chrono::seconds(20)))
        << ::testing::PrintToString(delegate_.Calls()) << Env().Log(L"dy_err.txt").substr(0, 600);
    EXPECT_EQ(delegate_.Calls("OnCollectState"), std::vector<std::string>{"OnCollectState 4"});
    EXPECT_EQ(delegate_.Calls("OnBlinkHint 1").size(), 1u);
    const std::string json = controller.CollectionResultJson(4);
    EXPECT_EQ(JsonMember(json, "collectStatus"), "1");
    EXPECT_EQ(JsonMember(json, "LiveDetectionStatus"), "1");
    testsupport::SimCloudObject stored = testsupport::CloudObject(sim(), JsonMember(json, "currentFaceId"));
    ASSERT_FALSE(stored.objectId.empty()) << json;
    EXPECT_TRUE(facetest::ReadJpeg(stored.path).ok);
  }
  delegate_.Clear();
  Env().UseCameraSource(testsupport::WritePhotoClip(clips.path(), 12));
  CFaceDetectionController controller(net::CServicesApi::Instance(), desktop_, options);
  controller.SetDelegate(&delegate_);
  controller.CheckCameras();
  ASSERT_TRUE(delegate_.WaitFor("OnCameraReady"));
  controller.OpenCamera();
  ASSERT_TRUE(delegate_.WaitFor("OnCameraOpened"));
  controller.StartFaceCollection(kUser);
  ASSERT_TRUE(delegate_.WaitFor("OnBlinkHint 1", 1, std::chrono::seconds(10)));   // the face is found
  EXPECT_FALSE(delegate_.WaitFor("OnCollectState", 1, std::chrono::seconds(6)));  // the animation's 6 s
  controller.SetScanAnimationEnded();
  ASSERT_TRUE(delegate_.WaitFor("OnCollectStep"));
  EXPECT_EQ(delegate_.Calls("OnCollectStep"), std::vector<std::string>{"OnCollectStep 1"});
  EXPECT_TRUE(delegate_.Calls("OnCollectState").empty());
}

// Whatever way the cloud store fails (refused, server error, dropped answer, broken JSON, no
// token), the collection still ends with collectStatus 1, LiveDetectionStatus 0 and the reason in
// face_check.txt, and a monitoring photograph's result carries an empty object id.
TEST_F(FaceController, EveryCloudFailureEndsTheCollectionWithLiveDetectionStatusZero) {
  auto controller = OpenedCamera();
  libraries_.liveAfter = 1;
  controller->StartMonitorPreview(kUser);
  struct Case {
    const char* name;
    std::function<void()> fail;
  };
  const Case cases[] = {
      {"store refuses", [&] { sim().Configure("cloud.refuse_uploads", "all"); }},
      {"upload 500", [&] { sim().SetFault("/upload", {.mode = "status", .status = 500}); }},
      {"upload dropped", [&] { sim().SetFault("/upload", {.mode = "drop"}); }},
      {"upload malformed", [&] { sim().SetFault("/upload", {.mode = "malformed"}); }},
      {"no token", [&] { sim().Configure("cloud.empty_token", "1"); }},
      {"token 500", [&] { sim().SetFault("/api/token/uservalid", {.mode = "status", .status = 500}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.fail();
    delegate_.Clear();
    const size_t logBefore = Env().Log(L"face_check.txt").size();
    controller->StartFaceCollection(kUser);
    ASSERT_TRUE(delegate_.WaitFor("OnCollectState"));
    EXPECT_EQ(controller->CollectionResultJson(4),
              R"({"collectedFaceId":"","currentFaceId":"","collectStatus":1,"LiveDetectionStatus":0})");
    const std::string added = Env().Log(L"face_check.txt").substr(logBefore);
    EXPECT_NE(added.find("人脸检测时,上传图片失败"), std::string::npos) << added;
    controller->StartFaceMonitor(kUser);
    ASSERT_TRUE(delegate_.WaitFor("OnMonitorUploaded"));
    EXPECT_EQ(JsonMember(Payload(delegate_.Calls("OnMonitorUploaded").back()), "objectId"), "");
    sim().ClearFaults();
    sim().Configure("cloud.refuse_uploads", "");
    sim().Configure("cloud.empty_token", "");
  }
  EXPECT_TRUE(testsupport::CloudObjects(sim()).empty());
}

}  // namespace
