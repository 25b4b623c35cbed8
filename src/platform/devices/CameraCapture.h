#pragma once
// One camera or recording read through OpenCV's video capture, which lives in the camera module
// (CameraModule.h: loaded on the first Open, not at the program's start). A module that cannot be
// loaded makes every Open fail. Not thread-safe: one owner (the camera's frame thread, or a
// stand-alone open test) uses it at a time.
//
// Open values are those of OpenCV's capture: 0..99 open camera index i (here always through
// V4L2, never the back end OpenCV would pick); 100 * k + i opens camera i of back end 100 * k
// (200 = V4L2, 1800 = GStreamer, ...). Recordings play through FFmpeg. A
// back end that does not exist on Linux (700, 1400, ...) simply fails to open. For the automatic
// and the V4L2 back end the camera index is a position in ListVideoCaptureDevices(root) and opens
// that /dev/videoN (with an empty list, e.g. no sysfs, the index is taken as N itself).
//
// The setting [camera] source (settings.ini; empty by default) replaces camera 0 of the automatic
// and the V4L2 back end (open values 0 and 200) by a video file or an image sequence
// ("/path/frame_%04d.png"); a relative path is taken from the executable's folder. That is how a
// machine without a camera, the demo and the tests run the program's real camera code. A
// recording ends like an unplugged camera: once a read finds no more frames the capture closes
// (IsOpened is false), and a camera whose device node has gone reports itself closed as well.
// With [camera] source_loop=1 the recording starts over at its end instead: a camera that keeps
// delivering (the demo's and the end-to-end runs', whose short clip stands for a whole exam).
//
// The operations are virtual so that a test can watch what the camera code does with a real
// capture (a subclass that counts reads and passes them on).
#include <memory>
#include <string>

namespace cv {
class Mat;
}

namespace devices {

class CameraModule;

class CameraCapture {
 public:
  // module: null for the program's own (CameraModule::Process()).
  explicit CameraCapture(std::string root = "/", CameraModule* module = nullptr);
  virtual ~CameraCapture();
  CameraCapture(const CameraCapture&) = delete;
  CameraCapture& operator=(const CameraCapture&) = delete;

  // Releases what is open, then opens by openValue. True when the capture reports itself opened.
  virtual bool Open(int openValue);
  virtual bool IsOpened() const;
  // One frame (BGR, 8 bits a channel); false and an empty frame when none came.
  virtual bool Read(cv::Mat& frame);
  // The capture's frames-per-second property (0 when unknown or not open).
  virtual double FramesPerSecond() const;
  virtual void Release();

  // What [camera] source names now (empty: none), as a native path.
  static std::string ConfiguredSource();

 private:
  struct Impl;
  std::string root_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devices
