#pragma once
// One object classifier of the cascade module (CascadeModuleApi.h): OpenCV's cascade classifier
// behind an interface of ours, so the program itself never links OpenCV's object detection.
#include <opencv2/core.hpp>

#include <vector>

namespace vision {

class ModuleCascade {
 public:
  virtual ~ModuleCascade() = default;
  // False when the file is not a cascade; OpenCV may throw cv::Exception for a malformed one.
  virtual bool Load(const char* path) = 0;
  virtual bool Empty() const = 0;
  // OpenCV's detectMultiScale with CASCADE_SCALE_IMAGE.
  virtual void Detect(const cv::Mat& image, std::vector<cv::Rect>& objects, double scaleFactor, int minNeighbours,
                      cv::Size minSize, cv::Size maxSize) = 0;
};

}  // namespace vision
