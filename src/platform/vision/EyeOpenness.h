#pragma once
// How open the two eyes of a detected face are, on 0..10 (above 6 open, below 4 closed).
//
// Each eye is looked for where the face box puts it (a window of 0.40 x 0.30 of the box around
// (0.29, 0.38) and (0.71, 0.38) of it), measured at one face scale (the box as if 200 px wide, so
// faces of 100..300 px read alike), by what an open eye shows and a closed one hides: the dark
// iris. Dark spots are the black-hat of the window with a 29 px line in each of four directions
// (0, 45, 90, 135 degrees), the least of the four: a spot survives only when it is short in
// every direction, as the iris is (0.05..0.10 of the box across); a lid's lash line, the brow,
// and the rims and sides of glasses frames are long in their own direction and vanish, where one
// direction alone (the former 9 x 1 horizontal black-hat) let a frame's sides through as an open
// eye. "Dark" is a black-hat above 22 % of the window's mean brightness (at least 6 grey levels:
// dim light and side light scale with it), kept only where it is at least 4 rows tall (a lash
// line is thinner). The openness is the mean height of the three tallest dark columns in the
// middle of the window (rims and the socket's shadows lie at its edges), mapped linearly from
// 5 rows (0) to 10 rows (10).
//
// Measured on the face evaluation (tests/support/face/FaceEval.h: two people, synthetic looks,
// ten views, blinks and photographs; `face-eval`, table in the README): the first person
// plain, with thin metal glasses and glare, and with darker skin read open 9.3..10 and shut 0 in
// every measured frame of every view (faces 100..300 px, turned +-15, tilted +-10, dim x0.4 with
// noise, side light, JPEG 60). Not yet: the second person's real glasses (her painted-shut eyes
// leave compact shadows and the frame's inner corners that read as an iris), drawn thick frames
// (the face detector loses the face in many frames), one tilted darker view. Cost: a fraction of
// the face check's (bench_face: 4.2 ms a frame for both on the blink clip, 9.0 ms on the whole set).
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
