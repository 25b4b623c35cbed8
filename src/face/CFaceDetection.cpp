#include "face/CFaceDetection.h"

#include <algorithm>
#include <cstdio>
#include <opencv2/imgproc.hpp>

#include "common/DebugSwitches.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "face/CameraPreviewTarget.h"
#include "face/FaceLibraries.h"
#include "platform/devices/CameraModule.h"
#include "platform/devices/VideoCaptureDevices.h"

namespace face {
namespace {

constexpr const wchar_t* kLog = L"carmera.txt";
constexpr int kReadsPerCandidate = 5;
constexpr int kDefaultDelayMs = 40;

// The capture back ends tried after the camera index, in this order (each one's first camera).
constexpr int kBackEndValues[] = {200,  200,  300,  500,  600,  700,  800,  900,  910,  1000, 1100, 1200, 1300,
                                  1400, 1410, 1500, 1600, 1610, 1700, 1800, 1900, 2000, 2100, 2200, 2300};

// The frame lock: one for the whole process, as every reader and the frame threads share it.
std::mutex& FrameLock() {
  static std::mutex lock;
  return lock;
}

// An 8-bit grey copy, rows back to back (what the face wrappers take).
cv::Mat GreyOf(const cv::Mat& frame) {
  cv::Mat grey;
  if (frame.channels() == 3) {
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
  } else {
    grey = frame.clone();
  }
  return grey;
}

int OpenPauseMs() {
  return static_cast<int>(common::Settings::Instance().GetInt(L"camera", L"open_pause_ms", 3000, 0, 60000));
}

}  // namespace

CFaceDetection::CFaceDetection(std::string devicesRoot, FaceLibraries* libraries, CaptureFactory makeCapture)
    : devicesRoot_(std::move(devicesRoot)),
      libraries_(libraries ? *libraries : FaceLibraries::Process()),
      makeCapture_(std::move(makeCapture)) {
  if (!makeCapture_) {
    makeCapture_ = [root = devicesRoot_] { return std::make_unique<devices::CameraCapture>(root); };
  }
}

CFaceDetection::~CFaceDetection() { Close(); }

void CFaceDetection::OpenCamera(int index) {
  Close();
  stopRequested_ = false;
  openState_ = kOpening;
  frameThread_ = std::thread([this, index] { FrameLoop(index); });
}

void CFaceDetection::Close() {
  {
    std::lock_guard<std::mutex> lock(stopMutex_);
    stopRequested_ = true;
  }
  stopWake_.notify_all();
  if (frameThread_.joinable()) frameThread_.join();
  stopRequested_ = false;
  previewEnabled_ = false;
  liveSampling_ = false;
}

bool CFaceDetection::Pause(int ms, const std::atomic<bool>* stop) {
  std::unique_lock<std::mutex> lock(stopMutex_);
  if (!stop) return !stopWake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopRequested_.load(); });
  // A caller's flag cannot wake us: look at it every 20 ms.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stopRequested_ && !*stop) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return true;
    stopWake_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(20)));
  }
  return false;
}

std::vector<int> CFaceDetection::Candidates(int index) {
  const int remembered = rememberedValue_.exchange(-1);
  if (remembered >= 0) return {remembered};
  std::vector<int> candidates{index};
  candidates.insert(candidates.end(), std::begin(kBackEndValues), std::end(kBackEndValues));
  return candidates;
}

int CFaceDetection::MatDelayOf(const devices::CameraCapture& capture) const {
  const double rate = capture.FramesPerSecond();
  const int delay = rate > 1.0 ? static_cast<int>(1000.0 / rate) : kDefaultDelayMs;
  common::DebugEcho(
      common::FormatNarrow("fun:[%s],rate:[%0.2f],delay:[%d]\r\n", "CFaceDetection::GetMatDelay", rate, delay));
  return delay;
}

int CFaceDetection::OpenWithCandidates(devices::CameraCapture& capture, int index, const std::atomic<bool>* stop) {
  const std::vector<int> candidates = Candidates(index);
  const int pause = OpenPauseMs();
  capture.Release();
  if (!Pause(pause, stop)) return -1;
  for (int value : candidates) {
    if (stopRequested_ || (stop && *stop)) return -1;
    if (!capture.Open(value)) continue;
    const int delay = MatDelayOf(capture);
    cv::Mat frame;
    for (int read = 0; read < kReadsPerCandidate; ++read) {
      if (!Pause(delay, stop)) {
        capture.Release();
        return -1;
      }
      if (capture.Read(frame) && !frame.empty()) return value;
    }
    capture.Release();
    if (!Pause(pause, stop)) return -1;
  }
  return -1;
}

bool CFaceDetection::IsCanOpenCamera(int index) {
  static const std::atomic<bool> never{false};
  return IsCanOpenCamera(index, never);
}

bool CFaceDetection::IsCanOpenCamera(int index, const std::atomic<bool>& stop) {
  std::unique_ptr<devices::CameraCapture> capture = makeCapture_();
  const int value = OpenWithCandidates(*capture, index, &stop);
  capture->Release();
  if (value < 0) return false;
  rememberedValue_ = value;
  return true;
}

void CFaceDetection::FrameLoop(int index) {
  // The loop's log name: the one GCC gives the lambda of OpenCamera that runs it.
  const std::string fun = "CFaceDetection::OpenCamera::<lambda()>";
  libraries_.EnsureCreated();
  capture_ = makeCapture_();
  const int value = OpenWithCandidates(*capture_, index);
  if (value < 0) {
    common::WriteLog(kLog, common::FormatNarrow("m_curCapture.open failure,index:%d\r\n", index));
    capture_->Release();
    openState_ = kOpenFailed;
    return;
  }
  common::WriteLog(kLog, common::FormatNarrow("m_curCapture.open success,index:%d\r\n", index));
  {
    std::lock_guard<std::mutex> lock(namesMutex_);
    if (cameraNames_.size() <= 1) rememberedValue_ = value;
  }
  const int delay = MatDelayOf(*capture_);
  matDelay_ = delay;
  openState_ = kRunning;

  bool wasSampling = liveSampling_.load();
  while (!stopRequested_) {
    if (!capture_->IsOpened()) {
      common::WriteLog(kLog, common::FormatNarrow("fun:[%s],err:[摄像头连接断开]\r\n", fun.c_str()));
      break;
    }
    // Switching sampling off empties the records once, whether or not frames come.
    const bool sampling = liveSampling_.load();
    if (wasSampling && !sampling) libraries_.ClearLiveRecords();
    wasSampling = sampling;

    cv::Mat frame;
    capture_->Read(frame);
    if (frame.empty()) {
      // Keeps the last good frame for the preview: an empty read (or the end of the camera) must
      // not blank it. It stops counting as current on its own (CopyFreshFrame).
      Pause(delay);
      if (!capture_->IsOpened()) continue;  // reported as a disconnection at the top
      common::WriteLog(kLog, common::FormatNarrow("fun:[%s],err:[Mat is null]\r\n", fun.c_str()));
      continue;
    }
    if (!frame.data || frame.total() == 0) {
      Pause(delay);
      common::WriteLog(kLog, common::FormatNarrow("fun:[%s],err:[Mat data is null or empty]\r\n", fun.c_str()));
      continue;
    }
    cv::Mat mirrored;
    cv::flip(frame, mirrored, 1);
    {
      std::lock_guard<std::mutex> lock(FrameLock());
      currentFrame_ = mirrored;  // a fresh image of its own: readers copy it under the lock
      framePending_ = true;      // however long the work on it takes (a slow liveness measure)
    }
    if (previewEnabled_) CameraPreviewTarget::Instance().Offer(mirrored);
    if (sampling) {
      libraries_.CheckAll(GreyOf(mirrored));
    }
    {
      std::lock_guard<std::mutex> lock(FrameLock());
      framePending_ = false;
      frameDoneAt_ = std::chrono::steady_clock::now();
    }
    ++framesDone_;
    Pause(delay);
  }
  capture_->Release();
  std::lock_guard<std::mutex> lock(FrameLock());
  framePending_ = false;
}

bool CFaceDetection::CheckCurrentFrame() {
  cv::Mat frame = CopyFreshFrame();
  if (frame.empty()) return false;
  return libraries_.CheckFace(GreyOf(frame));
}

cv::Mat CFaceDetection::CopyCurrentFrame() const {
  std::lock_guard<std::mutex> lock(FrameLock());
  return currentFrame_.clone();
}

cv::Mat CFaceDetection::CopyFreshFrame() const {
  const auto limit = std::chrono::milliseconds(std::max(kFreshFrames * matDelay_.load(), kFreshMinMs));
  std::lock_guard<std::mutex> lock(FrameLock());
  if (!framePending_ && std::chrono::steady_clock::now() - frameDoneAt_ > limit) return cv::Mat();
  return currentFrame_.clone();
}

bool CFaceDetection::SaveCurrentFrame(const std::wstring& path) { return WriteFrame(path, CopyFreshFrame()); }

bool CFaceDetection::SaveLastFrame(const std::wstring& path) { return WriteFrame(path, CopyCurrentFrame()); }

bool CFaceDetection::WriteFrame(const std::wstring& path, const cv::Mat& frame) {
  const std::string native = common::NativePath(path);
  std::remove(native.c_str());
  if (frame.empty()) return false;
  // OpenCV's image writer is in the camera module, loaded since a camera gave this frame.
  return devices::CameraModule::Process().WriteImage(native, frame);
}

bool CFaceDetection::ListCameraNames() {
  std::vector<std::string> names = devices::ListVideoCaptureDeviceNames(devicesRoot_);
  std::lock_guard<std::mutex> lock(namesMutex_);
  cameraNames_ = std::move(names);
  return !cameraNames_.empty();
}

std::vector<std::string> CFaceDetection::CameraNames() const {
  std::lock_guard<std::mutex> lock(namesMutex_);
  return cameraNames_;
}

}  // namespace face
