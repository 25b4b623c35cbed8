#include "platform/vision/FaceDetector.h"

#include "platform/vision/CascadeModule.h"
#include "platform/vision/FrameFaceCache.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

namespace vision {
namespace {

constexpr int kSearchWidth = 160;  // the full search runs on a copy this wide (1/4 of 640)
constexpr double kFullScaleFactor = 1.1;
constexpr int kFullNeighbours = 3;
constexpr double kFollowScaleFactor = 1.05;
constexpr int kFollowNeighbours = 3;
constexpr double kFollowMargin = 0.3;
constexpr double kFollowSizeLow = 0.6;
constexpr double kFollowSizeHigh = 1.6;
// From one frame to the next (40 ms) a face grows or shrinks by a few per cent; a quarter either
// way is the follower's range (the smallest windows cost the most). Beyond it the face is lost and
// the full search finds it again.
constexpr double kStepSizeLow = 0.8;
constexpr double kStepSizeHigh = 1.25;
constexpr int kFullEvery = 25;
constexpr double kChangeLimit = 6.0;
const cv::Size kThumb(40, 30);
// Faces up to this many times the smallest are looked for again on a half-size copy when none
// was found on the quarter-size one.
constexpr double kSmallFaceRange = 1.6;

cv::Rect Scaled(const cv::Rect& r, double f) {
  return cv::Rect(cvRound(r.x * f), cvRound(r.y * f), cvRound(r.width * f), cvRound(r.height * f));
}

}  // namespace

bool FaceDetector::Load(const std::string& modelDir, std::string* error) {
  std::string dir = modelDir;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  const std::string path = dir + kCascadeFile;
  // OpenCV's own worker threads (TBB: one per core) would run each search in parallel: the
  // searches are a few ms on one core (the frame thread's), and a pool of spinning workers costs
  // an old laptop more than it gives back, and holds a heap arena and a stack per core.
  static std::once_flag oneThread;
  std::call_once(oneThread, [] { cv::setNumThreads(1); });
  std::lock_guard<std::mutex> guard(lock_);
  if (!std::filesystem::is_regular_file(path)) {
    if (error) *error = "model file missing: " + path;
    return false;
  }
  const CascadeModuleApi* module = CascadeModule::Process().Api();
  if (!module) {
    if (error) *error = "cascade module: " + CascadeModule::Process().Error();
    return false;
  }
  std::vector<std::unique_ptr<ModuleCascade>> cascades;
  for (const std::string& file : {path, dir + kSecondCascadeFile}) {
    if (!cascades.empty() && !std::filesystem::is_regular_file(file)) break;  // the second is optional
    std::unique_ptr<ModuleCascade> cascade = module->CreateCascade();
    if (!cascade || !cascade->Load(file.c_str()) || cascade->Empty()) {
      if (error) *error = "not a cascade: " + file;
      return false;
    }
    cascades.push_back(std::move(cascade));
  }
  cascades_ = std::move(cascades);
  faces_.clear();
  return true;
}

bool FaceDetector::IsLoaded() const {
  std::lock_guard<std::mutex> guard(lock_);
  return !cascades_.empty();
}

void FaceDetector::SetFaceSizes(int minFace, int maxFace) {
  std::lock_guard<std::mutex> guard(lock_);
  minFace_ = std::max(20, minFace);
  maxFace_ = std::max(minFace_, maxFace);
}

FaceDetector::Source FaceDetector::LastSource() const {
  std::lock_guard<std::mutex> guard(lock_);
  return lastSource_;
}

std::vector<cv::Rect> FaceDetector::Detect(const cv::Mat& grey) {
  std::lock_guard<std::mutex> guard(lock_);
  if (cascades_.empty() || grey.empty()) return {};
  const uint64_t search = (static_cast<uint64_t>(minFace_) << 32) | static_cast<uint32_t>(maxFace_);
  std::vector<cv::Rect> boxes;
  if (FrameFaceCache::Process().Find(grey, search, &boxes)) {
    lastSource_ = Source::Cached;
    faces_.clear();
    for (const cv::Rect& b : boxes) faces_.push_back({b, 0});
    return boxes;
  }
  cv::Mat thumb;
  cv::resize(grey, thumb, kThumb, 0, 0, cv::INTER_AREA);

  std::vector<Face> found;
  bool full = faces_.empty() || framesSinceFull_ >= kFullEvery || grey.size() != lastSize_ || SceneChanged(thumb);
  if (!full) {
    for (const Face& previous : faces_) {
      Face face = previous;
      if (!Follow(grey, &face)) {
        full = true;
        break;
      }
      found.push_back(face);
    }
  }
  if (full) {
    found = FullSearch(grey);
    lastThumb_ = thumb;
    thumbMask_.clear();
    const double toThumb = static_cast<double>(kThumb.width) / grey.cols;
    for (const Face& f : found) thumbMask_.push_back(Scaled(f.box, toThumb));
    framesSinceFull_ = 0;
  } else {
    ++framesSinceFull_;
  }
  lastSource_ = full ? Source::FullSearch : Source::Followed;
  lastSize_ = grey.size();
  std::sort(found.begin(), found.end(), [](const Face& a, const Face& b) { return a.box.x < b.box.x; });
  faces_ = found;
  for (const Face& f : found) boxes.push_back(f.box);
  FrameFaceCache::Process().Store(grey, search, boxes);
  return boxes;
}

std::vector<FaceDetector::Face> FaceDetector::FullSearch(const cv::Mat& grey) {
  const double quarter = std::min(1.0, static_cast<double>(kSearchWidth) / grey.cols);
  for (int c = 0; c < static_cast<int>(cascades_.size()); ++c) {
    std::vector<Face> faces = Search(grey, quarter, c, maxFace_);
    if (!faces.empty()) return faces;
  }
  // Small faces, which the quarter-size copy leaves near the cascades' smallest window.
  if (quarter < 0.5) {
    const int smallFaces = std::min(maxFace_, cvRound(minFace_ * kSmallFaceRange));
    for (int c = 0; c < static_cast<int>(cascades_.size()); ++c) {
      std::vector<Face> faces = Search(grey, 2 * quarter, c, smallFaces);
      if (!faces.empty()) return faces;
    }
  }
  return {};
}

std::vector<FaceDetector::Face> FaceDetector::Search(const cv::Mat& grey, double toSmall, int cascade, int maxFace) {
  // Coarse on a small copy, then each box refined on the frame itself.
  ModuleCascade& classifier = *cascades_[cascade];
  cv::Mat small;
  if (toSmall < 1.0) {
    cv::resize(grey, small, cv::Size(), toSmall, toSmall, cv::INTER_AREA);
  } else {
    small = grey;
  }
  const int minSide = std::max(20, cvRound(minFace_ * toSmall));
  const int maxSide = std::max(minSide, cvRound(maxFace * toSmall));
  std::vector<cv::Rect> coarse;
  classifier.Detect(small, coarse, kFullScaleFactor, kFullNeighbours, cv::Size(minSide, minSide),
                    cv::Size(maxSide, maxSide));
  if (coarse.empty()) return {};
  // Refined on the whole frame for faces of about the coarse sizes: the window grid and the size
  // range of a search of every size, so the boxes are those of one (a window cut out of the frame
  // samples it on another grid, and its boxes move by a few pixels).
  int low = grey.cols;
  int high = 0;
  for (cv::Rect& c : coarse) {
    c = Scaled(c, 1.0 / toSmall);
    low = std::min(low, cvRound(c.width * kFollowSizeLow));
    high = std::max(high, cvRound(c.width * kFollowSizeHigh));
  }
  low = std::max(20, low);
  high = std::max(low, std::min(high, std::min(grey.cols, grey.rows)));
  std::vector<cv::Rect> refined;
  classifier.Detect(grey, refined, kFollowScaleFactor, kFollowNeighbours, cv::Size(low, low), cv::Size(high, high));
  // A coarse face the finer search did not confirm stays as it was found.
  for (const cv::Rect& c : coarse) {
    const bool confirmed =
        std::any_of(refined.begin(), refined.end(), [&](const cv::Rect& f) { return (f & c).area() > 0; });
    if (!confirmed) refined.push_back(c);
  }
  std::vector<Face> faces;
  for (const cv::Rect& r : refined) faces.push_back({r, cascade});
  return faces;
}

bool FaceDetector::Follow(const cv::Mat& grey, Face* face) {
  if (FollowWith(grey, face->cascade, &face->box)) return true;
  // The other cascade before the face counts as lost (thick frames, a turn: one of them loses it
  // for a few frames, where a new full search would cost several times as much).
  for (int c = 0; c < static_cast<int>(cascades_.size()); ++c) {
    if (c != face->cascade && FollowWith(grey, c, &face->box)) {
      face->cascade = c;
      return true;
    }
  }
  return false;
}

bool FaceDetector::FollowWith(const cv::Mat& grey, int cascade, cv::Rect* box) {
  const int margin = cvRound(box->width * kFollowMargin);
  const cv::Rect area = cv::Rect(box->x - margin, box->y - margin, box->width + 2 * margin, box->height + 2 * margin) &
                        cv::Rect(0, 0, grey.cols, grey.rows);
  const int low = std::max(20, cvRound(box->width * kStepSizeLow));
  const int high = std::min(std::min(area.width, area.height), cvRound(box->width * kStepSizeHigh));
  if (high < low) return false;
  std::vector<cv::Rect> candidates;
  cascades_[cascade]->Detect(grey(area), candidates, kFollowScaleFactor, kFollowNeighbours, cv::Size(low, low),
                             cv::Size(high, high));
  if (candidates.empty()) return false;
  const cv::Point centre(box->x + box->width / 2, box->y + box->height / 2);
  auto distance = [&](const cv::Rect& r) {
    const int dx = area.x + r.x + r.width / 2 - centre.x;
    const int dy = area.y + r.y + r.height / 2 - centre.y;
    return dx * dx + dy * dy;
  };
  const cv::Rect best =
      *std::min_element(candidates.begin(), candidates.end(),
                        [&](const cv::Rect& a, const cv::Rect& b) { return distance(a) < distance(b); });
  *box = cv::Rect(area.x + best.x, area.y + best.y, best.width, best.height);
  return true;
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
