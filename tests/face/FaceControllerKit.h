#pragma once
// What the face controller tests stand on: a simulated platform with the candidate logged in
// (cloud token and upload work), a camera fixture tree and a [camera] source clip, face
// wrappers whose answers the test sets, and a delegate that records every report.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "face/CFaceDetectionControllerDelegate.h"
#include "face/FaceLibraries.h"
#include "support/SimFixture.h"
#include "support/TestSupport.h"

namespace facetest {

// One installation (settings.ini, log/) beside a simulator, shared by the tests of a binary
// (the endpoint singletons read their settings once); student1 (uid 10001) logged in.
struct FaceEnv {
  FaceEnv();
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::SimFixture> sim;
  std::string baseSettings;
  bool loggedIn = false;
  // The installation's settings plus [camera] source=<source> and the given [camera] lines.
  void UseCameraSource(const std::string& source, const std::string& cameraLines = "open_pause_ms=0\n");
  // A fixture tree (sys/class/video4linux, udev records) with that many capture cameras.
  std::string CameraTree(int cameras);
  std::string Log(const wchar_t* file) const;
};
FaceEnv& Env();

// A clip of count numbered 320x240 frames at 25 fps in the environment's folder.
std::string NumberedClip(const std::string& name, int count);

// Face wrappers answering as the test says: a face or none, and the liveness action once
// EvaluateLiveAction was asked liveAfter times (never while liveAfter < 0).
class ScriptedLibraries : public face::FaceLibraries {
 public:
  void EnsureCreated() override {}
  bool CheckFace(const cv::Mat&) override {
    ++faceChecks;
    return face.load();
  }
  bool CheckAll(const cv::Mat&) override {
    ++samples;
    return true;
  }
  void ClearLiveRecords() override {}
  bool EvaluateLiveAction() override {
    const int n = ++evaluations;
    return liveAfter.load() >= 0 && n >= liveAfter.load();
  }
  std::atomic<bool> face{true};
  std::atomic<int> liveAfter{-1};
  std::atomic<int> faceChecks{0};
  std::atomic<int> samples{0};
  std::atomic<int> evaluations{0};
};

// Every report as a line ("OnCameraOpened 1", "OnCollectState 4", "OnMonitorUploaded {...}").
class RecordingDelegate final : public face::CFaceDetectionControllerDelegate {
 public:
  void OnCameraCheckNeeded() override { Add("OnCameraCheckNeeded"); }
  void OnCameraReady() override { Add("OnCameraReady"); }
  void OnCameraOpened(bool ok) override { Add("OnCameraOpened " + std::to_string(ok)); }
  void OnCameraError(const std::wstring&) override { Add("OnCameraError"); }
  void OnCollectRestart() override { Add("OnCollectRestart"); }
  void OnCameraList(const std::vector<std::string>& names) override;
  void OnCameraSelected(bool ok, const std::wstring& error) override;
  void OnCollectStep(int count) override { Add("OnCollectStep " + std::to_string(count)); }
  void OnBlinkHint(bool positioned) override { Add("OnBlinkHint " + std::to_string(positioned)); }
  void OnCollectFinished() override { Add("OnCollectFinished"); }
  void OnCollectState(int code) override { Add("OnCollectState " + std::to_string(code)); }
  void OnMonitorState(bool ok, const std::wstring&) override { Add("OnMonitorState " + std::to_string(ok)); }
  void OnCollectMessage(const std::wstring& path) override;
  void OnMonitorImage(const std::wstring& path) override;
  void OnMonitorUploaded(const std::string& json) override { Add("OnMonitorUploaded " + json); }
  void OnScreenCaptureUploaded(const std::string& json) override { Add("OnScreenCaptureUploaded " + json); }

  std::vector<std::string> Calls() const;
  // Lines that start with prefix.
  std::vector<std::string> Calls(const std::string& prefix) const;
  // Waits until a line starting with prefix has come count times; false after limit.
  bool WaitFor(const std::string& prefix, size_t count = 1,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  void Clear();

 private:
  void Add(std::string line);
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> calls_;
};

}  // namespace facetest
