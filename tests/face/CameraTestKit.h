#pragma once
// What the camera tests watch: a capture that records what the camera code did with it (every
// open value and its answer, reads per open) while the real OpenCV capture does the work, and face
// wrappers that count the calls of the frame thread.
#include <atomic>
#include <mutex>
#include <opencv2/core.hpp>
#include <utility>
#include <vector>

#include "face/CFaceDetection.h"
#include "face/FaceLibraries.h"
#include "platform/devices/CameraCapture.h"

namespace facetest {

struct CaptureJournal {
  std::mutex mutex;
  std::vector<std::pair<int, bool>> opens;  // open value, opened
  std::vector<int> readsPerOpen;            // reads after each successful open

  std::vector<int> OpenedValues() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<int> values;
    for (auto& [value, ok] : opens) {
      if (ok) values.push_back(value);
    }
    return values;
  }
  std::vector<int> TriedValues() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<int> values;
    for (auto& o : opens) values.push_back(o.first);
    return values;
  }
  std::vector<int> Reads() {
    std::lock_guard<std::mutex> lock(mutex);
    return readsPerOpen;
  }
};

class JournalCapture : public devices::CameraCapture {
 public:
  JournalCapture(std::string root, CaptureJournal& journal)
      : devices::CameraCapture(std::move(root)), journal_(journal) {}
  bool Open(int value) override {
    const bool ok = devices::CameraCapture::Open(value);
    std::lock_guard<std::mutex> lock(journal_.mutex);
    journal_.opens.emplace_back(value, ok);
    if (ok) journal_.readsPerOpen.push_back(0);
    return ok;
  }
  bool Read(cv::Mat& frame) override {
    {
      std::lock_guard<std::mutex> lock(journal_.mutex);
      if (!journal_.readsPerOpen.empty()) ++journal_.readsPerOpen.back();
    }
    return devices::CameraCapture::Read(frame);
  }

 private:
  CaptureJournal& journal_;
};

inline face::CFaceDetection::CaptureFactory JournalFactory(CaptureJournal& journal, std::string root = "/") {
  return [&journal, root] { return std::make_unique<JournalCapture>(root, journal); };
}

class RecordingLibraries : public face::FaceLibraries {
 public:
  void EnsureCreated() override { ++created; }
  bool CheckFace(const cv::Mat& grey) override {
    std::lock_guard<std::mutex> lock(mutex);
    faceFrames.push_back(grey.clone());
    return faceAnswer;
  }
  bool CheckAll(const cv::Mat& grey) override {
    std::lock_guard<std::mutex> lock(mutex);
    lastSample = grey.clone();
    ++samples;
    return true;
  }
  void ClearLiveRecords() override { ++clears; }

  std::atomic<int> created{0};
  std::atomic<int> samples{0};
  std::atomic<int> clears{0};
  std::atomic<bool> faceAnswer{true};
  std::mutex mutex;
  cv::Mat lastSample;
  std::vector<cv::Mat> faceFrames;
};

}  // namespace facetest
