/*
 * Wraps OpenCV's video capture, with Impl keeping its headers out of this one. OpenCV exceptions
 * end inside the methods as false or 0, and a failed open that threw also releases the capture.
 */
#pragma once
// The camera module's capture: one cv::VideoCapture. Built into libTavroCamera.so only.
#include <memory>

#include "platform/devices/ModuleCapture.h"

namespace devices {

class OpenCvCapture : public ModuleCapture {
 public:
  OpenCvCapture();
  ~OpenCvCapture() override;
  OpenCvCapture(const OpenCvCapture&) = delete;
  OpenCvCapture& operator=(const OpenCvCapture&) = delete;

  bool OpenFile(const char* path) override;
  bool OpenDevice(int index, int backend) override;
  bool IsOpened() const override;
  bool Read(cv::Mat& frame) override;
  double FramesPerSecond() const override;
  void Release() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devices
