#include "platform/vision/FaceDetector.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace vision {
namespace {

constexpr int kSearchWidth = 160;  // the full search runs on a copy this wide (1/4 of 640)
constexpr double kFullScaleFactor = 1.1;
constexpr int kFullNeighbours = 3;
constexpr double kFollowScaleFactor = 1.05;
constexpr int kFollowNeighbours = 3;
constexpr double kFollowSizeLow = 0.6;
constexpr double kFollowSizeHigh = 1.6;
constexpr int kFullEvery = 8;
constexpr double kChangeLimit = 6.0;
const cv::Size kThumb(40, 30);

cv::Rect Scaled(const cv::Rect& r, double f) {
  return cv::Rect(cvRound(r.x * f), cvRound(r.y * f), cvRound(r.width * f), cvRound(r.height * f));
}

}  // namespace

bool FaceDetector::Load(const std::string& modelDir, std::string* error) {
  std::string dir = modelDir;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  const std::string path = dir + kCascadeFile;
  std::lock_guard<std::mutex> guard(lock_);
  if (!std::filesystem::is_regular_file(path)) {
    if (error) *error = "model file missing: " + path;
    return false;
  }
  if (!cascade_.load(path) || cascade_.empty()) {
    if (error) *error = "not a cascade: " + path;
    return false;
  }
  faces_.clear();
  return true;
}

bool FaceDetector::IsLoaded() const {
  std::lock_guard<std::mutex> guard(lock_);
  return !cascade_.empty();
}

void FaceDetector::SetFaceSizes(int minFace, int maxFace) {
  std::lock_guard<std::mutex> guard(lock_);
  minFace_ = std::max(20, minFace);
  maxFace_ = std::max(minFace_, maxFace);
}

bool FaceDetector::LastWasFullSearch() const {
  std::lock_guard<std::mutex> guard(lock_);
  return lastFull_;
}

std::vector<cv::Rect> FaceDetector::Detect(const cv::Mat& grey) {
  std::lock_guard<std::mutex> guard(lock_);
  if (cascade_.empty() || grey.empty()) return {};
  cv::Mat thumb;
  cv::resize(grey, thumb, kThumb, 0, 0, cv::INTER_AREA);

  bool full = faces_.empty() || framesSinceFull_ >= kFullEvery || grey.size() != lastSize_ || SceneChanged(thumb);
  std::vector<cv::Rect> found;
  if (!full) {
    found = SearchSizes(grey, faces_);
    // A face lost or one more of the same size: search everything.
    full = found.size() != faces_.size();
  }
  if (full) {
    found = FullSearch(grey);
    lastThumb_ = thumb;
    thumbMask_.clear();
    const double toThumb = static_cast<double>(kThumb.width) / grey.cols;
    for (const cv::Rect& f : found) thumbMask_.push_back(Scaled(f, toThumb));
    framesSinceFull_ = 0;
  } else {
    ++framesSinceFull_;
  }
  lastFull_ = full;
  lastSize_ = grey.size();
  std::sort(found.begin(), found.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.x < b.x; });
  faces_ = found;
  return found;
}

std::vector<cv::Rect> FaceDetector::FullSearch(const cv::Mat& grey) {
  // Coarse on a small copy, then the boxes refined on the frame itself.
  const double toSmall = std::min(1.0, static_cast<double>(kSearchWidth) / grey.cols);
  cv::Mat small;
  if (toSmall < 1.0) {
    cv::resize(grey, small, cv::Size(), toSmall, toSmall, cv::INTER_AREA);
  } else {
    small = grey;
  }
  const int minSide = std::max(20, cvRound(minFace_ * toSmall));
  const int maxSide = std::max(minSide, cvRound(maxFace_ * toSmall));
  std::vector<cv::Rect> coarse;
  cascade_.detectMultiScale(small, coarse, kFullScaleFactor, kFullNeighbours, cv::CASCADE_SCALE_IMAGE,
                            cv::Size(minSide, minSide), cv::Size(maxSide, maxSide));
  for (cv::Rect& c : coarse) c = Scaled(c, 1.0 / toSmall);
  if (coarse.empty()) return coarse;
  std::vector<cv::Rect> faces = SearchSizes(grey, coarse);
  // A coarse face the finer search did not confirm stays as it was found.
  for (const cv::Rect& c : coarse) {
    const bool confirmed = std::any_of(faces.begin(), faces.end(), [&](const cv::Rect& f) {
      return (f & c).area() > 0;
    });
    if (!confirmed) faces.push_back(c);
  }
  return faces;
}

std::vector<cv::Rect> FaceDetector::SearchSizes(const cv::Mat& grey, const std::vector<cv::Rect>& like) {
  // The whole frame, but only for faces of about the sizes given: few and small scaled copies,
  // and the same window grid as a search of every size, so the boxes are the same too.
  int low = grey.cols;
  int high = 0;
  for (const cv::Rect& r : like) {
    low = std::min(low, cvRound(r.width * kFollowSizeLow));
    high = std::max(high, cvRound(r.width * kFollowSizeHigh));
  }
  low = std::max(20, low);
  high = std::min(high, std::min(grey.cols, grey.rows));
  if (high < low) return {};
  std::vector<cv::Rect> faces;
  cascade_.detectMultiScale(grey, faces, kFollowScaleFactor, kFollowNeighbours, cv::CASCADE_SCALE_IMAGE,
                            cv::Size(low, low), cv::Size(high, high));
  return faces;
}

bool FaceDetector::SceneChanged(const cv::Mat& thumb) const {
  if (lastThumb_.empty() || lastThumb_.size() != thumb.size()) return true;
  cv::Mat diff;
  cv::absdiff(thumb, lastThumb_, diff);
  // The followed faces may move and blink: only the picture around them counts.
  cv::Mat mask(thumb.size(), CV_8U, cv::Scalar(255));
  for (const cv::Rect& f : thumbMask_) {
    const int m = f.width / 2;
    mask(cv::Rect(f.x - m, f.y - m, f.width + 2 * m, f.height + 2 * m) & cv::Rect(0, 0, thumb.cols, thumb.rows))
        .setTo(0);
  }
  if (cv::countNonZero(mask) == 0) return false;
  return cv::mean(diff, mask)[0] > kChangeLimit;
}

}  // namespace vision
