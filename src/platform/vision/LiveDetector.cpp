#include "platform/vision/LiveDetector.h"

#include <algorithm>
#include <cstdlib>

namespace vision {

bool LiveDetector::Load(const std::string& modelDir, std::string* error) { return faces_.Load(modelDir, error); }

LiveDetector::Code LiveDetector::Measure(const cv::Mat& grey, const cv::Rect& place, Measures* out) {
  if (grey.empty() || grey.type() != CV_8UC1) return kBadFrame;
  const std::vector<cv::Rect> found = faces_.Detect(grey);
  if (found.empty()) {
    recent_.clear();
    return kNoFace;
  }
  // The face in place nearest the middle of the place (a false box in the clothes or the
  // background can be larger than the face, rarely nearer); any face when no place is given.
  const cv::Point middle = place.area() == 0 ? cv::Point(grey.cols / 2, grey.rows / 2)
                                             : cv::Point(place.x + place.width / 2, place.y + place.height / 2);
  auto distance = [&](const cv::Rect& f) {
    const cv::Point at = place.area() == 0 ? cv::Point(f.x + f.width / 2, f.y + f.height / 2) : f.tl();
    return (at.x - middle.x) * (at.x - middle.x) + (at.y - middle.y) * (at.y - middle.y);
  };
  const cv::Rect* best = nullptr;
  for (const cv::Rect& f : found) {
    const bool inPlace = place.area() == 0 || place.contains(f.tl());
    if (inPlace && (best == nullptr || distance(f) < distance(*best))) best = &f;
  }
  if (best == nullptr) {
    recent_.clear();
    return kFaceOutOfPlace;
  }
  const cv::Rect previous = last_;
  last_ = *best;
  if (previous.width > 0) {
    const double step = 0.1 * previous.width;
    const double dx = (best->x + best->width / 2.0) - (previous.x + previous.width / 2.0);
    const double dy = (best->y + best->height / 2.0) - (previous.y + previous.height / 2.0);
    if (std::abs(best->width - previous.width) > step || std::abs(dx) > step || std::abs(dy) > step) {
      recent_.clear();
      return kFaceJumped;
    }
  }
  const EyeOpenness::Result eyes = EyeOpenness::Measure(grey, *best);
  // Each eye's value is the median of its last three measurements of this face: one frame that
  // reads shut between open ones (noise, a compression block, a glint) is dropped, a blink of two
  // frames (80 ms at 25 fps) or more stays, one frame later.
  recent_.push_back({eyes.left, eyes.right});
  if (recent_.size() > 3) recent_.pop_front();
  auto median = [&](int eye) {
    if (recent_.size() < 3) return recent_.back()[eye];
    float v[3] = {recent_[0][eye], recent_[1][eye], recent_[2][eye]};
    std::sort(v, v + 3);
    return v[1];
  };
  out->a = median(0);
  out->b = median(1);
  out->face = *best;
  return kMeasured;
}

}  // namespace vision
