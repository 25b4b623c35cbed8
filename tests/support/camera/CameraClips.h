#pragma once
// Recordings for camera tests, made at test time with OpenCV: MJPG .avi clips (VideoWriter) and
// frame_%04d.png sequences, plus a few synthetic frames. A camera test points [camera] source at
// one of them (UseCameraSource) and runs the program's real capture code on it.
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace testsupport {

// A frame of one colour (BGR).
cv::Mat SolidFrame(int width, int height, cv::Scalar bgr);
// A grey scene whose left half is dark (near black) and right half light: its mirror image is
// dark on the right.
cv::Mat HalfDarkFrame(int width = 640, int height = 480);
// A frame that carries its number: brightness 40 + 8 * number (mod 200), so the frames of a clip
// can be told apart after JPEG compression.
cv::Mat NumberedFrame(int number, int width = 320, int height = 240);

// Writes frames as an MJPG .avi at fps; returns false when the writer cannot.
bool WriteClip(const std::string& path, const std::vector<cv::Mat>& frames, double fps);
// An MJPG .avi with a header and no frame: it opens (at fps) and never gives a frame.
bool WriteEmptyClip(const std::string& path, int width, int height, double fps);
// Writes folder/frame_0000.png, frame_0001.png, ...; returns the pattern "folder/frame_%04d.png".
std::string WriteImageSequence(const std::string& folder, const std::vector<cv::Mat>& frames);

// Writes settings.ini into folder with [camera] source=<source> plus extra lines for the
// [camera] section, and makes the program's settings read it.
void UseCameraSource(const std::string& folder, const std::string& source,
                     const std::string& extraCameraLines = std::string());
// Back to no settings file (the next test starts clean).
void ClearCameraSettings();

// A devices tree (sysfs + udev data, for [camera] devices_root) with one capture camera,
// "Integrated Camera" at /dev/video0; returns root (which ends in '/').
std::string WriteOneCameraTree(const std::string& root);

// Mean brightness (0..255) of a rectangle of a BGR or grey frame.
double MeanBrightness(const cv::Mat& frame, const cv::Rect& area);

}  // namespace testsupport
