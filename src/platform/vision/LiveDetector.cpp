#include "platform/vision/LiveDetector.h"

namespace vision {

bool LiveDetector::Load(const std::string& modelDir, std::string* error) { return faces_.Load(modelDir, error); }

LiveDetector::Code LiveDetector::Measure(const cv::Mat& grey, const cv::Rect& place, Measures* out) {
  if (grey.empty() || grey.type() != CV_8UC1) return kBadFrame;
  const std::vector<cv::Rect> found = faces_.Detect(grey);
  if (found.empty()) return kNoFace;
  const cv::Rect* best = nullptr;
  for (const cv::Rect& f : found) {
    const bool inPlace = place.area() == 0 || place.contains(f.tl());
    if (inPlace && (best == nullptr || f.area() > best->area())) best = &f;
  }
  if (best == nullptr) return kFaceOutOfPlace;
  const EyeOpenness::Result eyes = EyeOpenness::Measure(grey, *best);
  out->a = eyes.left;
  out->b = eyes.right;
  out->face = *best;
  return kMeasured;
}

}  // namespace vision
