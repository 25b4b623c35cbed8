#pragma once
// Camera scenes made at test time from a real face photograph (astronaut.png of Debian's
// python3-skimage, fetched into the build folder by scripts/fetch-face-photo.sh, never committed).
// Every scene is 640 x 480 BGR. Face positions are the top-left corner of the box that OpenCV's
// frontal face cascade (alt2) finds, in scene pixels; a scene is placed so that this box lands
// where it is asked to (within a pixel or two).
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace testsupport {

// The photograph (BGR, 512 x 512). Fetches it when the build has not; throws std::runtime_error
// with the reason (and how to fetch it by hand) when that is impossible, so the test fails at once.
const cv::Mat& FacePhoto();

// Eyes open or painted shut (each eye covered with the skin around it and a dark lid line).
enum class Eyes { Open, Closed };

// One face, scaled so that its box is about boxSize pixels wide, box top-left at (x, y). angle
// turns the scene around the face centre (degrees, counter-clockwise).
cv::Mat FaceScene(int x, int y, Eyes eyes = Eyes::Open, int boxSize = 168, double angle = 0.0);
// The face well placed in the middle of the frame (box top-left about (236, 156)).
cv::Mat CentredFaceScene(Eyes eyes = Eyes::Open);
// Two faces side by side; the left one well placed (box top-left in [200, 300) x [100, 200)).
cv::Mat TwoFacesScene();
// A real part of the photograph without a face (suit and flag), 640 x 480.
cv::Mat NoFaceScene();
// The photograph itself, unscaled, on a 640 x 480 canvas, its face box top-left at (x, y).
cv::Mat PhotoOnCanvas(int x, int y);
// The box the alt2 cascade finds on a scene (full search, no minimum), for checking placements.
std::vector<cv::Rect> ReferenceFaces(const cv::Mat& scene);

// The perturbations a camera adds: JPEG at quality 60, brightness x0.8 / x1.2, rotation of
// -5 / +5 degrees, Gaussian noise (sigma 8, fixed seed). Each comes back with its name.
struct Perturbed {
  std::string name;
  cv::Mat frame;
};
std::vector<Perturbed> PerturbedScenes(Eyes eyes);

// Clips at 25 fps (MJPG .avi): a blink (openFrames open, closedFrames shut, openFrames open) and a
// photo held in front of the camera (the open-eyed frame for seconds * 25 frames).
std::vector<cv::Mat> BlinkFrames(int openFrames = 15, int closedFrames = 6);
std::vector<cv::Mat> PhotoFrames(int seconds = 4);
// Writes the clip into folder (created when missing); returns the file path, or throws.
std::string WriteBlinkClip(const std::string& folder);
std::string WritePhotoClip(const std::string& folder, int seconds = 4);

}  // namespace testsupport
