#include "platform/devices/CameraCapture.h"

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include "common/Paths.h"
#include "common/Settings.h"
#include "platform/devices/VideoCaptureDevices.h"

namespace devices {

struct CameraCapture::Impl {
  cv::VideoCapture capture;
};

CameraCapture::CameraCapture(std::string root) : root_(std::move(root)), impl_(std::make_unique<Impl>()) {}

CameraCapture::~CameraCapture() { Release(); }

std::string CameraCapture::ConfiguredSource() {
  const std::wstring source = common::Settings::Instance().GetString(L"camera", L"source", L"");
  if (source.empty()) return std::string();
  if (source.front() == L'/') return common::NativePath(source);
  return common::NativePath(common::GetExeDir() + source);
}

bool CameraCapture::Open(int openValue) {
  Release();
  if (openValue < 0) return false;
  const int backend = (openValue / 100) * 100;
  const int camera = openValue % 100;
  const bool deviceBackend = backend == cv::CAP_ANY || backend == cv::CAP_V4L2;
  try {
    if (deviceBackend && camera == 0) {
      const std::string source = ConfiguredSource();
      if (!source.empty()) return impl_->capture.open(source, cv::CAP_ANY) && impl_->capture.isOpened();
    }
    int index = camera;
    if (deviceBackend) {
      const std::vector<VideoCaptureDevice> list = ListVideoCaptureDevices(root_);
      if (!list.empty()) {
        if (camera >= static_cast<int>(list.size())) return false;
        index = list[camera].node;
      }
    }
    return impl_->capture.open(index, backend) && impl_->capture.isOpened();
  } catch (const cv::Exception&) {
    // A back end that throws on open (bad parameters) is a capture that did not open.
    impl_->capture.release();
    return false;
  }
}

bool CameraCapture::IsOpened() const { return impl_->capture.isOpened(); }

bool CameraCapture::Read(cv::Mat& frame) {
  try {
    if (impl_->capture.read(frame)) return !frame.empty();
  } catch (const cv::Exception&) {
  }
  frame.release();
  return false;
}

double CameraCapture::FramesPerSecond() const {
  if (!impl_->capture.isOpened()) return 0.0;
  return impl_->capture.get(cv::CAP_PROP_FPS);
}

void CameraCapture::Release() {
  if (impl_) impl_->capture.release();
}

}  // namespace devices
