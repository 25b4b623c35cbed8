#pragma once
// The faces last found in a frame, shared by every FaceDetector of the process. The program looks
// at the same camera frame more than once: the frame thread measures liveness on it and the
// collection thread checks it for a well-placed face (polling every 10 ms, several times per
// frame). A frame whose pixels are exactly those of a recent one gets that frame's faces without
// a second search. Thread-safe; keeps the last few frames.
#include <opencv2/core.hpp>

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace vision {

class FrameFaceCache {
 public:
  static FrameFaceCache& Process();

  // search: what the faces were searched for (e.g. the face sizes), part of the key.
  bool Find(const cv::Mat& grey, uint64_t search, std::vector<cv::Rect>* faces);
  void Store(const cv::Mat& grey, uint64_t search, const std::vector<cv::Rect>& faces);

 private:
  struct Entry {
    uint64_t hash = 0;
    uint64_t search = 0;
    cv::Mat frame;
    std::vector<cv::Rect> faces;
  };
  static uint64_t Hash(const cv::Mat& grey);

  std::mutex lock_;
  std::deque<Entry> entries_;
};

}  // namespace vision
