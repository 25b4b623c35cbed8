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

  // A video file or an image sequence ("/path/frame_%04d.png"), any back end.
  virtual bool OpenFile(const char* path) = 0;
  // Camera `index` of back end `backend` (0: the back end OpenCV picks, 200: V4L2, ...).
  virtual bool OpenDevice(int index, int backend) = 0;
  virtual bool IsOpened() const = 0;
  // One frame; false (the frame may be empty) when none came.
  virtual bool Read(cv::Mat& frame) = 0;
  virtual double FramesPerSecond() const = 0;
  virtual void Release() = 0;
};

}  // namespace devices
