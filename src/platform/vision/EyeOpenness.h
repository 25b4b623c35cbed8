#pragma once
// How open the two eyes of a detected face are, on 0..10 (above 6 open, below 4 closed).
//
// The eyes are looked for only where the face box puts them (a window of 0.30 x 0.20 of the box
// around (0.28, 0.38) and (0.72, 0.38) of it, the frontal cascade's geometry), and measured by
// what an open eye shows and a closed one hides: the dark iris between the lids. In the window,
// scaled to 30 x 20, "dark" is below the robust minimum plus 40 % of the way to the skin level (the
// 60th percentile); the openness is the height of the three tallest dark columns (mean) relative
// to the window, mapped linearly from 0.10 (a lid line, 2 rows) to 0.35 (7 rows) onto 0..10. A
// closed lid leaves a thin dark line, however dark, so the measure falls with the visible iris
// height and is graded in between. Costs about 0.05 ms for both eyes.
//
// Measured on the face scenes of the tests (box 100..300 px; JPEG 60, brightness x0.8 / x1.2,
// rotation -5 / +5 degrees, Gaussian noise sigma 8):
//   open eyes    left 8.7..10, right 8.0..10
//   painted shut left 0.0..1.3, right 0.0..2.7
// (the eye cascade inside the face separated the same frames only as found / not found, at
// 30..80 ms a frame).
#include <opencv2/core.hpp>

namespace vision {

class EyeOpenness {
 public:
  struct Result {
    float left = -1.0f;   // eye on the image's left
    float right = -1.0f;  // eye on the image's right
  };
  // grey: the whole frame (8 bit); face: the face box in its pixels.
  static Result Measure(const cv::Mat& grey, const cv::Rect& face);
  // One eye window (any size); exposed for the tests' look at single eyes.
  static float MeasureWindow(const cv::Mat& eyeWindow);
  // The window of one eye (0 = left, 1 = right) for a face box, clipped to the frame.
  static cv::Rect EyeWindow(const cv::Rect& face, int eye, const cv::Size& frame);
};

}  // namespace vision
