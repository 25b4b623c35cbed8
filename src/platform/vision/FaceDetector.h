#pragma once
// Frontal faces in grey frames: OpenCV's Haar cascade haarcascade_frontalface_alt2 (opencv-data,
// copied into models/ of the installation), searched on a downscaled frame and followed from
// frame to frame, with haarcascade_frontalface_alt beside it as the second opinion.
//
// Why a second cascade: behind thick dark glasses frames alt2 misses the face in most frames
// (the drawn frames of the face evaluation: no face at all at 100 px, lost at 168 px turned or
// tilted), where alt finds it in every one; alt alone finds a few more false boxes. So alt2
// searches first and alt only where alt2 found nothing; a face is followed with the cascade that
// found it (the other one tried before the face counts as lost). When neither finds a face on
// the quarter-size copy, faces of up to 1.6 x minFace are searched on a half-size copy (a 100 px
// face is only 25 px on the quarter copy, near the cascades' 20 px window). These extra searches
// run only on frames where no face was found, so a followed face costs what it did. The second
// file is optional (an installation delivering only alt2 works as before).
//
// Why this cascade and these parameters (measured on the test scenes from the face photograph,
// 640 x 480, face box 100..300 px, JPEG 60, brightness x0.8 / x1.2, rotation -5 / +5 degrees,
// noise sigma 8, eyes open and painted shut, one core):
// - alt2 found exactly one face in every perturbed frame at 1/4 and 1/2 scale, shut eyes
//   included; frontalface_default adds false boxes; the LBP cascades (fastest, 2 ms at 1/4)
//   missed the face at 1/4 and 1/2.
// - Over 150 scenes (faces 100..300 px, the perturbations above, eyes open and shut), the full
//   search at 160 px wide missed 14 (faces of 100..130 px, shut or turned) and found 4 false
//   boxes; at 192 / 240 / 320 px wide it missed 7 / 1 / 0 but found 6 / 10 / 10 false boxes at
//   up to twice the cost. A missed face is searched for again on the next frame, a false one
//   makes the face check fail, so 160 it is.
// - Full search at 1/4 scale (160 x 120 for 640 x 480; scale factor 1.1, 3 neighbours, faces
//   from minFace / 4): 7..13 ms on this machine under load; at 1/2 scale 15..25 ms; the full
//   frame at 640 with minimum size 80 30..44 ms.
// - A full search (coarse, then refined on the whole frame for faces of 0.6..1.6 times the
//   coarse sizes, scale factor 1.05, 3 neighbours) runs when no face is
//   followed, when a followed face is lost, every 25th frame (a second a camera), and whenever the picture outside the
//   followed faces changed (mean absolute difference of a 40 x 30 thumbnail against the one of the
//   last full search above 6 grey levels), so a second person stepping in is seen at once and a
//   different scene is never taken for the old one.
// - Following: the previous box widened by 30 % on every side, searched for faces of 0.8..1.25
//   times its size (scale factor 1.05, 3 neighbours: the ladder of a search of every size, so the
//   box agrees with one within a few pixels). A face changes size by a few per cent between two
//   frames; the range of 0.6..1.6 the full search refines with cost 9.3..10.6 ms per frame
//   instead of 5.1..5.8 ms (bench_face), the smallest windows being the dearest.
// - A frame seen before (same pixels, any detector of the process) gets its faces from
//   FrameFaceCache without a search.
// - Cost per 640 x 480 frame on one core (bench_face, machine under load average 50, with the
//   follower's range of 0.6..1.6): face check + liveness 9.3 ms (the plain full-frame cascade call: 181 ms, 27 ms with
//   a minimum size of 80); a frame that needs a full search (new scene) about 36 ms. Following every 8th frame instead
//   of every 25th cost 13 ms, a 35 % window 10.4 ms.
// Boxes are in full-frame pixels (top-left, size), ordered by x. Thread-safe (one lock per
// detector; use one detector per thread for speed). The cascade itself is OpenCV's, in the
// cascade module (CascadeModuleApi.h), loaded with the first detector's Load.
#include <opencv2/core.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/vision/ModuleCascade.h"

namespace vision {

class FaceDetector {
 public:
  static constexpr const char* kCascadeFile = "haarcascade_frontalface_alt2.xml";
  static constexpr const char* kSecondCascadeFile = "haarcascade_frontalface_alt.xml";

  // Loads modelDir + kCascadeFile (and kSecondCascadeFile when it is there). False with the
  // reason when the first file is missing, either is not a cascade, or the cascade module cannot
  // be loaded; OpenCV may throw cv::Exception for a malformed file.
  bool Load(const std::string& modelDir, std::string* error);
  bool IsLoaded() const;
  // Face box widths searched for, in full-frame pixels.
  void SetFaceSizes(int minFace, int maxFace);

  std::vector<cv::Rect> Detect(const cv::Mat& grey);
  // How the last Detect found its faces.
  enum class Source { None, FullSearch, Followed, Cached };
  Source LastSource() const;

 private:
  struct Face {
    cv::Rect box;
    int cascade = 0;  // which of cascades_ found it
  };
  std::vector<Face> FullSearch(const cv::Mat& grey);
  std::vector<Face> Search(const cv::Mat& grey, double toSmall, int cascade, int maxFace);
  bool Follow(const cv::Mat& grey, Face* face);
  bool FollowWith(const cv::Mat& grey, int cascade, cv::Rect* box);
  bool SceneChanged(const cv::Mat& thumb) const;

  mutable std::mutex lock_;
  std::vector<std::unique_ptr<ModuleCascade>> cascades_;  // empty until a Load succeeded; alt2 first
  int minFace_ = 80;
  int maxFace_ = 400;
  std::vector<Face> faces_;  // followed
  cv::Mat lastThumb_;        // of the last full search
  std::vector<cv::Rect> thumbMask_;
  cv::Size lastSize_;
  int framesSinceFull_ = 0;
  Source lastSource_ = Source::None;
};

}  // namespace vision
