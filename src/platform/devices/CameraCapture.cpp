#include "platform/devices/CameraCapture.h"

#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include "common/Paths.h"
#include "common/Settings.h"
#include "platform/devices/VideoCaptureDevices.h"

namespace devices {

struct CameraCapture::Impl {
  cv::VideoCapture capture;
  bool recording = false;  // opened from [camera] source
  std::string nodePath;    // the /dev/videoN opened, when known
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
      if (!source.empty()) {
        impl_->recording = true;
        return impl_->capture.open(source, cv::CAP_ANY) && impl_->capture.isOpened();
      }
    }
    int index = camera;
    if (deviceBackend) {
      const std::vector<VideoCaptureDevice> list = ListVideoCaptureDevices(root_);
      if (!list.empty()) {
        if (camera >= static_cast<int>(list.size())) return false;
        index = list[camera].node;
        impl_->nodePath = list[camera].nodePath;
      }
    }
    return impl_->capture.open(index, backend) && impl_->capture.isOpened();
  } catch (const cv::Exception&) {
    // A back end that throws on open (bad parameters) is a capture that did not open.
    impl_->capture.release();
    return false;
  }
}

bool CameraCapture::IsOpened() const {
  if (!impl_->capture.isOpened()) return false;
  // An unplugged camera's node goes away while OpenCV still holds its descriptor.
  return impl_->nodePath.empty() || ::access(impl_->nodePath.c_str(), F_OK) == 0;
}

bool CameraCapture::Read(cv::Mat& frame) {
  try {
    if (impl_->capture.read(frame) && !frame.empty()) return true;
  } catch (const cv::Exception&) {
  }
  frame.release();
  // A recording has no empty frames of its own: no frame is its end.
  if (impl_->recording) impl_->capture.release();
  return false;
}

double CameraCapture::FramesPerSecond() const {
  if (!impl_->capture.isOpened()) return 0.0;
  return impl_->capture.get(cv::CAP_PROP_FPS);
}

void CameraCapture::Release() {
  if (!impl_) return;
  impl_->capture.release();
  impl_->recording = false;
  impl_->nodePath.clear();
}

}  // namespace devices
