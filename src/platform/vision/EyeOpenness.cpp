#include "platform/vision/EyeOpenness.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace vision {
namespace {

// The face box is measured as if it were this wide: every length below is in these pixels.
constexpr double kFaceScale = 200.0;
constexpr double kEyeCentreX[2] = {0.29, 0.71};
constexpr double kEyeCentreY = 0.38;
constexpr double kWindowWidth = 0.40;
constexpr double kWindowHeight = 0.30;
// Dark features shorter than this in every direction (0, 45, 90, 135 degrees) are kept: the iris
// (0.05..0.10 of the face box across); a lid line, the brow and the rims and sides of glasses
// frames are longer in their own direction and vanish.
constexpr int kLineLength = 29;
// ... and at least this tall: a closed lid's lash line is thinner.
constexpr int kMinThickness = 4;
constexpr double kMinContrast = 6.0;
constexpr double kContrastFraction = 0.22;
// The iris sits in the middle of the window; glasses rims and the socket's shadows at its edges.
constexpr double kZoneX0 = 0.2, kZoneX1 = 0.8, kZoneY0 = 0.15, kZoneY1 = 0.85;
constexpr double kClosedHeight = 5.0;
constexpr double kOpenHeight = 10.0;

cv::Mat BlackHat(const cv::Mat& eye, const cv::Mat& kernel) {
  cv::Mat out;
  cv::morphologyEx(eye, out, cv::MORPH_BLACKHAT, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
  return out;
}

}  // namespace

cv::Rect EyeOpenness::EyeWindow(const cv::Rect& face, int eye, const cv::Size& frame) {
  const double w = face.width * kWindowWidth;
  const double h = face.height * kWindowHeight;
  const double cx = face.x + face.width * kEyeCentreX[eye == 0 ? 0 : 1];
  const double cy = face.y + face.height * kEyeCentreY;
  const cv::Rect window(cvRound(cx - w / 2), cvRound(cy - h / 2), cvRound(w), cvRound(h));
  return window & cv::Rect(0, 0, frame.width, frame.height);
}

float EyeOpenness::MeasureWindow(const cv::Mat& window, double toScale) {
  const cv::Size size(cvRound(window.cols * toScale), cvRound(window.rows * toScale));
  if (size.width < 20 || size.height < 15) return 0.0f;
  cv::Mat eye;
  cv::resize(window, eye, size, 0, 0, toScale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
  cv::GaussianBlur(eye, eye, cv::Size(5, 5), 0);
  static const cv::Mat horizontal = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(kLineLength, 1));
  static const cv::Mat vertical = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, kLineLength));
  static const int diagonal = cvRound(kLineLength / 1.414) | 1;
  static const cv::Mat falling = cv::Mat::eye(diagonal, diagonal, CV_8U);
  static const cv::Mat rising = [] {
    cv::Mat k;
    cv::flip(falling, k, 1);
    return k;
  }();
  cv::Mat spots = cv::min(BlackHat(eye, horizontal), BlackHat(eye, vertical));
  spots = cv::min(spots, BlackHat(eye, falling));
  spots = cv::min(spots, BlackHat(eye, rising));
  const double threshold = std::max(kMinContrast, kContrastFraction * cv::mean(eye)[0]);
  cv::Mat dark = spots > threshold;
  static const cv::Mat thick = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, kMinThickness));
  cv::morphologyEx(dark, dark, cv::MORPH_OPEN, thick);
  const int x0 = cvRound(kZoneX0 * dark.cols), x1 = cvRound(kZoneX1 * dark.cols);
  const int y0 = cvRound(kZoneY0 * dark.rows), y1 = cvRound(kZoneY1 * dark.rows);
  std::vector<int> runs;
  for (int c = x0; c < x1; ++c) {
    int run = 0;
    int longest = 0;
    for (int r = y0; r < y1; ++r) {
      run = dark.at<uchar>(r, c) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    runs.push_back(longest);
  }
  if (runs.size() < 3) return 0.0f;
  std::partial_sort(runs.begin(), runs.begin() + 3, runs.end(), std::greater<int>());
  const double height = (runs[0] + runs[1] + runs[2]) / 3.0;
  const double score = (height - kClosedHeight) / (kOpenHeight - kClosedHeight) * 10.0;
  return static_cast<float>(std::clamp(score, 0.0, 10.0));
}

EyeOpenness::Result EyeOpenness::Measure(const cv::Mat& grey, const cv::Rect& face) {
  Result result;
  if (face.width <= 0) return result;
  const double toScale = kFaceScale / face.width;
  result.left = MeasureWindow(grey(EyeWindow(face, 0, grey.size())), toScale);
  result.right = MeasureWindow(grey(EyeWindow(face, 1, grey.size())), toScale);
  return result;
}

}  // namespace vision
