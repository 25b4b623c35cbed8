#include "platform/devices/OpenCvCapture.h"

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

namespace devices {

struct OpenCvCapture::Impl {
  cv::VideoCapture capture;
};

OpenCvCapture::OpenCvCapture() : impl_(std::make_unique<Impl>()) {}

OpenCvCapture::~OpenCvCapture() { Release(); }

// A back end that throws (bad parameters, a broken file) is a capture that did not open.
bool OpenCvCapture::OpenFile(const char* path) {
  try {
    return impl_->capture.open(path, cv::CAP_ANY) && impl_->capture.isOpened();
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
