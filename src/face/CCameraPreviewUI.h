#pragma once
// The camera picture in a face window: a kit control (layout class "CameraPreview", or made at run
// time) that shows the frames the camera's frame thread offers through CameraPreviewTarget. Frames
// arrive scaled to (width - 1) x (height - 1) and are drawn, on the GUI thread, from (1, 1) with a
// size of (width - 2) x (height - 2) on white: the picture has a one-pixel white frame. Until the
// first frame the control is white. GUI thread only.
#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>

#include "platform/kit/Control.h"

namespace face {

class CCameraPreviewUI : public kit::Control {
 public:
  CCameraPreviewUI();
  ~CCameraPreviewUI() override;

  // The face window shows the camera here from now on (replacing any other target) / no more.
  void AttachAsPreviewTarget();
  void DetachPreviewTarget();
  bool IsPreviewTarget() const { return attached_; }

  // Frames taken from the frame thread so far (one per wake-up), and the one shown now.
  uint64_t FramesShown() const { return framesShown_; }
  const cv::Mat& ShownFrame() const { return frame_; }

  void SetPos(const QRect& rc) override;
  void Paint(QPainter& p) override;

 private:
  class Mailbox;
  void OnFrameWaiting();
  void Register();

  std::unique_ptr<Mailbox> mailbox_;
  bool attached_ = false;
  cv::Mat frame_;  // BGR, (width - 1) x (height - 1) of the target when it came
  uint64_t framesShown_ = 0;
};

}  // namespace face
