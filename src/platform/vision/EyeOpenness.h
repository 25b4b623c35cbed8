#pragma once
// How open the two eyes of a detected face are, on 0..10 (above 6 open, below 4 closed).
//
// The eyes are looked for only where the face box puts them (a window of 0.30 x 0.20 of the box
// around (0.28, 0.38) and (0.72, 0.38) of it, the frontal cascade's geometry, with half a window of
// context on either side), and measured by what an open eye shows and a closed one hides: the dark
// iris between the lids. The window is scaled to 30 x 20; a morphological black-hat with a 9 x 1
// kernel keeps dark spots narrower than 9 columns (the iris; a lid line, the brow and the shading
// beside the nose are wider and vanish); "dark" is a black-hat above 25 % of the window's mean
// brightness (at least 16 grey levels). The openness is the mean height of the three tallest dark
// columns of the middle 20 columns (the socket's shadows lie at the sides), mapped linearly from
// 1.5 rows (0) to 4.5 rows (10): graded with the visible iris height.
//
// Chosen by measurement on the face scenes of the tests (faces 100..300 px; rotation -5 / 0 / +5
// degrees; each plain, JPEG 60, brightness x0.8 / x1.2, Gaussian noise sigma 8; 136 frames with the
// face found): tallest-column heights open >= 5.0 rows, painted shut <= 1.3 rows, so open eyes
// measure 10 and shut ones 0 in every frame. A kernel of 13 let the socket's shadow through
// (shut eyes up to 8 rows); thresholds of 20 % / 30 % of the brightness gave open 6.0 / 4.7 rows
// against shut 3.3 / 1.0. A plain darkness threshold (no black-hat) measured the socket's shadow
// beside the nose as an open eye (shut eyes up to 10). The eye cascade inside the face separated
// the same frames only as found / not found, at 30..80 ms a frame; this costs 0.05 ms for both
// eyes.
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
  // One eye window, scaled by toScale to the face width the measure works at.
  static float MeasureWindow(const cv::Mat& eyeWindow, double toScale);
  // The window of one eye (0 = left, 1 = right) for a face box, clipped to the frame.
  static cv::Rect EyeWindow(const cv::Rect& face, int eye, const cv::Size& frame);
};

}  // namespace vision
