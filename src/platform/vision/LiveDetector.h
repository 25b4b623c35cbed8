#pragma once
// Per-frame liveness measures: the face (FaceDetector, followed between frames) and the openness
// of its two eyes (EyeOpenness). A caller that samples a candidate's blink adds these up over
// frames and judges the sequence itself.
#include <opencv2/core.hpp>

#include <array>
#include <deque>
#include <string>

#include "platform/vision/EyeOpenness.h"
#include "platform/vision/FaceDetector.h"

namespace vision {

class LiveDetector {
 public:
  enum Code { kMeasured = 0, kNoFace = 1, kFaceOutOfPlace = 2, kBadFrame = 3, kFaceJumped = 5 };
  struct Measures {
    float a = -1.0f;  // eye on the image's left
    float b = -1.0f;  // eye on the image's right
    cv::Rect face;
  };

  bool Load(const std::string& modelDir, std::string* error);
  // Measures the face whose box top-left lies in place (the area where the caller expects the
  // face; an empty area accepts any) and nearest the middle of it: a false box in the clothes
  // or the background can be larger than the face, rarely nearer. kNoFace / kFaceOutOfPlace
  // leave the measures unset, so a face that leaves the picture never reads as closed eyes.
  // kFaceJumped: the face box changed by more than a tenth of its width in size or place since
  // the last frame (a new full search settling on another box, a picture waved about): the eye
  // windows would be off, and one misplaced frame reads like the shortest blink, so it is not
  // measured. A and B are each eye's median over the face's last three measured frames (one
  // odd frame never reads as a blink; the value follows the eye one frame late).
  Code Measure(const cv::Mat& grey, const cv::Rect& place, Measures* out);

 private:
  FaceDetector faces_;
  cv::Rect last_;                            // the face measured or skipped in the last frame
  std::deque<std::array<float, 2>> recent_;  // the face's last raw measures (A, B), at most 3
};

}  // namespace vision
