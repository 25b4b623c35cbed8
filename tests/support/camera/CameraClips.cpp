/*
 * Builds synthetic frames, stores them as a clip or a numbered image sequence, and points the
 * camera settings at the result. A test makes frames, gives them to a writer, then passes the path
 * or pattern to UseCameraSource. That changes the process-wide settings, which stay so until
 * ClearCameraSettings loads an empty path. MeanBrightness turns a region of a frame back into one
 * level.
 */
#include "support/camera/CameraClips.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <filesystem>

#include "common/Settings.h"
#include "common/Strings.h"
#include "support/TestSupport.h"

namespace testsupport {

cv::Mat SolidFrame(int width, int height, cv::Scalar bgr) { return cv::Mat(height, width, CV_8UC3, bgr); }

cv::Mat HalfDarkFrame(int width, int height) {
  cv::Mat frame(height, width, CV_8UC3, cv::Scalar(200, 200, 200));
  frame(cv::Rect(0, 0, width / 2, height)).setTo(cv::Scalar(15, 15, 15));
  return frame;
}

cv::Mat NumberedFrame(int number, int width, int height) {
  // The level wraps every 25 frames: number 24 gives 232 and number 25 gives 40 again, so numbers
  // 25 apart look the same.
  const int level = 40 + (8 * number) % 200;
  return SolidFrame(width, height, cv::Scalar(level, level, level));
}

bool WriteClip(const std::string& path, const std::vector<cv::Mat>& frames, double fps) {
  if (frames.empty()) return false;
  // The first frame sets the clip's size, so the others must match it; the last argument asks for
  // colour, hence three-channel frames.
  cv::VideoWriter writer(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), fps, frames.front().size(),
                         true);
  if (!writer.isOpened()) return false;
  for (const cv::Mat& f : frames) writer.write(f);
  writer.release();
  return true;
}

bool WriteEmptyClip(const std::string& path, int width, int height, double fps) {
  cv::VideoWriter writer(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), fps,
                         cv::Size(width, height), true);
  return writer.isOpened();
}

std::string WriteImageSequence(const std::string& folder, const std::vector<cv::Mat>& frames) {
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  for (size_t i = 0; i < frames.size(); ++i) {
    cv::imwrite(dir + common::FormatNarrow("frame_%04zu.png", i), frames[i]);
  }
  return dir + "frame_%04d.png";
}

void UseCameraSource(const std::string& folder, const std::string& source, const std::string& extraCameraLines) {
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  const std::string path = dir + "settings.ini";
  // The extra lines follow source directly, so they fall into [camera]; each needs its own line
  // break.
  WriteFile(path, "[camera]\nsource=" + source + "\n" + extraCameraLines);
  common::Settings::Instance().LoadFrom(common::Utf8ToWide(path));
}

void ClearCameraSettings() { common::Settings::Instance().LoadFrom(std::wstring()); }

std::string WriteOneCameraTree(const std::string& root) {
  std::filesystem::create_directories(root + "sys/class/video4linux/video0");
  std::filesystem::create_directories(root + "run/udev/data");
  WriteFile(root + "sys/class/video4linux/video0/name", "Integrated Camera\n");
  WriteFile(root + "sys/class/video4linux/video0/dev", "81:0\n");
  // The file name repeats the number in dev, 81:0, which ties this udev record to video0.
  WriteFile(root + "run/udev/data/c81:0", "E:ID_V4L_CAPABILITIES=:capture:\n");
  return root;
}

double MeanBrightness(const cv::Mat& frame, const cv::Rect& area) {
  cv::Mat grey;
  if (frame.channels() == 3) {
    cv::cvtColor(frame(area), grey, cv::COLOR_BGR2GRAY);
  } else {
    grey = frame(area);
  }
  return cv::mean(grey)[0];
}

}  // namespace testsupport
