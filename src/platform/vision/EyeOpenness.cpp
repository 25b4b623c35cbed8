#include "platform/vision/EyeOpenness.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>

namespace vision {
namespace {

constexpr int kCols = 30;
constexpr int kRows = 20;
constexpr double kEyeCentreX[2] = {0.28, 0.72};
constexpr double kEyeCentreY = 0.38;
constexpr double kWindowWidth = 0.30;
constexpr double kWindowHeight = 0.20;
constexpr int kKernelWidth = 9;
constexpr double kMinContrast = 16.0;
constexpr double kContrastFraction = 0.25;
// Columns this far from the window's sides are not measured: the iris sits in its middle, the
// shadows of the eye socket at its sides.
constexpr int kSideMargin = 5;
constexpr double kClosedHeight = 1.5 / kRows;
constexpr double kOpenHeight = 4.5 / kRows;

}  // namespace

cv::Rect EyeOpenness::EyeWindow(const cv::Rect& face, int eye, const cv::Size& frame) {
  const double w = face.width * kWindowWidth;
  const double h = face.height * kWindowHeight;
  const double cx = face.x + face.width * kEyeCentreX[eye == 0 ? 0 : 1];
  const double cy = face.y + face.height * kEyeCentreY;
  // The eye window and half a window of context on either side.
  const cv::Rect window(cvRound(cx - w), cvRound(cy - h / 2), cvRound(2 * w), cvRound(h));
  return window & cv::Rect(0, 0, frame.width, frame.height);
}

float EyeOpenness::MeasureWindow(const cv::Mat& context) {
  if (context.cols < 12 || context.rows < 4) return 0.0f;
  cv::Mat eye;
  cv::resize(context, eye, cv::Size(2 * kCols, kRows), 0, 0, cv::INTER_AREA);
  // Dark spots narrower than the kernel: the iris between the white of the eye. A lid line, the
  // brow and the shading beside the nose are wider than the kernel and leave nothing; the context
  // of half a window on either side keeps shading that the window cuts from looking narrow.
  static const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(kKernelWidth, 1));
  cv::Mat spots;
  cv::morphologyEx(eye, spots, cv::MORPH_BLACKHAT, kernel);
  const cv::Rect inner(kCols / 2, 0, kCols, kRows);
  const double skin = cv::mean(eye(inner))[0];
  const double threshold = std::max(kMinContrast, kContrastFraction * skin);
  std::array<int, kCols - 2 * kSideMargin> runs{};
  for (int c = kSideMargin; c < kCols - kSideMargin; ++c) {
    int run = 0;
    for (int r = 0; r < kRows; ++r) {
      run = spots.at<uchar>(r, inner.x + c) > threshold ? run + 1 : 0;
      runs[c - kSideMargin] = std::max(runs[c - kSideMargin], run);
    }
  }
  std::partial_sort(runs.begin(), runs.begin() + 3, runs.end(), std::greater<int>());
  const double height = (runs[0] + runs[1] + runs[2]) / 3.0 / kRows;
  const double score = (height - kClosedHeight) / (kOpenHeight - kClosedHeight) * 10.0;
  return static_cast<float>(std::clamp(score, 0.0, 10.0));
}

EyeOpenness::Result EyeOpenness::Measure(const cv::Mat& grey, const cv::Rect& face) {
  Result result;
  result.left = MeasureWindow(grey(EyeWindow(face, 0, grey.size())));
  result.right = MeasureWindow(grey(EyeWindow(face, 1, grey.size())));
  return result;
}

}  // namespace vision
