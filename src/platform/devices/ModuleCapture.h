#pragma once
// One video capture inside the camera module (platform/devices/CameraModuleApi.h). The program
// reaches OpenCV's video back ends only through this interface, so that it does not load them
// before the first camera is opened. Same rules as CameraCapture: one owner at a time; nothing
// thrown out of the module.
namespace cv {
class Mat;
}

namespace devices {

class ModuleCapture {
 public:
  virtual ~ModuleCapture() = default;

  // A video file (FFmpeg) or an image sequence ("/path/frame_%04d.png", OpenCV's image reader).
  virtual bool OpenFile(const char* path) = 0;
  // Camera `index` of back end `backend` (200: V4L2, 1800: GStreamer, ...; CameraCapture never
  // passes 0, OpenCV's own choice).
  virtual bool OpenDevice(int index, int backend) = 0;
  virtual bool IsOpened() const = 0;
  // One frame; false (the frame may be empty) when none came.
  virtual bool Read(cv::Mat& frame) = 0;
  virtual double FramesPerSecond() const = 0;
  virtual void Release() = 0;
};

}  // namespace devices
