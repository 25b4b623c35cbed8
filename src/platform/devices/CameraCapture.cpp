#include "platform/devices/CameraCapture.h"

#include <unistd.h>

#include <opencv2/core.hpp>

#include "common/Paths.h"
#include "common/Settings.h"
#include "platform/devices/CameraModule.h"
#include "platform/devices/VideoCaptureDevices.h"

namespace devices {
namespace {

// OpenCV's back-end values (videoio's CAP_ANY, CAP_V4L2).
constexpr int kAnyBackend = 0;
constexpr int kV4l2Backend = 200;

}  // namespace

struct CameraCapture::Impl {
  CameraModule& module;
  std::unique_ptr<ModuleCapture> capture;  // made on the first Open
  bool recording = false;                  // opened from [camera] source
  std::string source;                      // that recording, when it plays again at its end
  std::string nodePath;                    // the /dev/videoN opened, when known

  // The module's capture; null when the module cannot be loaded.
  ModuleCapture* Capture() {
    if (!capture) {
      if (const CameraModuleApi* api = module.Api()) capture = api->CreateCapture();
    }
    return capture.get();
  }
};

CameraCapture::CameraCapture(std::string root, CameraModule* module)
    : root_(std::move(root)),
      impl_(std::make_unique<Impl>(Impl{module ? *module : CameraModule::Process(), {}, false, {}, {}})) {}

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
  ModuleCapture* capture = impl_->Capture();
  if (!capture) return false;
  const int backend = (openValue / 100) * 100;
  const int camera = openValue % 100;
  const bool deviceBackend = backend == kAnyBackend || backend == kV4l2Backend;
  if (deviceBackend && camera == 0) {
    const std::string source = ConfiguredSource();
    if (!source.empty()) {
      impl_->recording = true;
      if (common::Settings::Instance().GetInt(L"camera", L"source_loop", 0, 0, 1) != 0) impl_->source = source;
      return capture->OpenFile(source.c_str());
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
  // A camera index without a back end is V4L2's: OpenCV's own choice would be GStreamer on a
  // desktop that has its plugins (a path through other locks and threads than everywhere else).
  return capture->OpenDevice(index, backend == kAnyBackend ? kV4l2Backend : backend);
}

bool CameraCapture::IsOpened() const {
  if (!impl_->capture || !impl_->capture->IsOpened()) return false;
  // An unplugged camera's node goes away while OpenCV still holds its descriptor.
  return impl_->nodePath.empty() || ::access(impl_->nodePath.c_str(), F_OK) == 0;
}

bool CameraCapture::Read(cv::Mat& frame) {
  if (impl_->capture && impl_->capture->Read(frame) && !frame.empty()) return true;
  frame.release();
  // A recording that plays again starts over at its end, once per read.
  if (impl_->recording && impl_->capture && !impl_->source.empty() && impl_->capture->OpenFile(impl_->source.c_str()) &&
      impl_->capture->Read(frame) && !frame.empty()) {
    return true;
  }
  frame.release();
  // A recording has no empty frames of its own: no frame is its end.
  if (impl_->recording && impl_->capture) impl_->capture->Release();
  return false;
}

double CameraCapture::FramesPerSecond() const {
  if (!impl_->capture || !impl_->capture->IsOpened()) return 0.0;
  return impl_->capture->FramesPerSecond();
}

void CameraCapture::Release() {
  if (!impl_) return;
  if (impl_->capture) impl_->capture->Release();
  impl_->recording = false;
  impl_->source.clear();
  impl_->nodePath.clear();
}

}  // namespace devices
