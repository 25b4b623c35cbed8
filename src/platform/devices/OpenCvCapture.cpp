#include "platform/devices/OpenCvCapture.h"

#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

namespace devices {

struct OpenCvCapture::Impl {
  cv::VideoCapture capture;
};

OpenCvCapture::OpenCvCapture() : impl_(std::make_unique<Impl>()) {}

OpenCvCapture::~OpenCvCapture() { Release(); }

// A back end that throws (bad parameters, a broken file) is a capture that did not open.
// The back end is named, never CAP_ANY: with GStreamer's plugins installed (every GNOME desktop)
// OpenCV would prefer GStreamer, and a recording would play through other code than it does
// everywhere else. A numbered image sequence is OpenCV's own image reader's.
bool OpenCvCapture::OpenFile(const char* path) {
  const bool sequence = std::strchr(path, '%') != nullptr;
  try {
    return impl_->capture.open(path, sequence ? cv::CAP_IMAGES : cv::CAP_FFMPEG) && impl_->capture.isOpened();
  } catch (const cv::Exception&) {
    Release();
    return false;
  }
}

bool OpenCvCapture::OpenDevice(int index, int backend) {
  try {
    return impl_->capture.open(index, backend) && impl_->capture.isOpened();
  } catch (const cv::Exception&) {
    Release();
    return false;
  }
}

bool OpenCvCapture::IsOpened() const { return impl_->capture.isOpened(); }

bool OpenCvCapture::Read(cv::Mat& frame) {
  try {
    return impl_->capture.read(frame);
  } catch (const cv::Exception&) {
    frame.release();
    return false;
  }
}

double OpenCvCapture::FramesPerSecond() const {
  try {
    return impl_->capture.isOpened() ? impl_->capture.get(cv::CAP_PROP_FPS) : 0.0;
  } catch (const cv::Exception&) {
    return 0.0;
  }
}

void OpenCvCapture::Release() {
  try {
    impl_->capture.release();
  } catch (const cv::Exception&) {
  }
}

}  // namespace devices
