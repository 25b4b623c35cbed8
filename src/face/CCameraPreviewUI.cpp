/*
 * Brings camera frames to the GUI thread and paints the latest one. While attached, the control
 * registers its mailbox window and rectangle with CameraPreviewTarget; a kFrameWaiting message to
 * the mailbox makes OnFrameWaiting take the frame, keep it in frame_ and ask for a repaint.
 */
#include "face/CCameraPreviewUI.h"

#include "face/CameraPreviewTarget.h"
#include "platform/kit/PixelPainting.h"
#include "platform/kit/SkinWindow.h"
#include "platform/kit/Window.h"

namespace face {

// A window without a widget that receives the frame thread's wake-ups for the control.
class CCameraPreviewUI::Mailbox : public kit::Window {
 public:
  explicit Mailbox(CCameraPreviewUI* owner) : owner_(owner) { Create(); }
  ~Mailbox() override { Destroy(); }

  std::intptr_t HandleMessage(kit::Message& msg) override {
    if (msg.id == CameraPreviewTarget::kFrameWaiting) {
      owner_->OnFrameWaiting();
      msg.handled = true;
      return 0;
    }
    return kit::Window::HandleMessage(msg);
  }

 private:
  CCameraPreviewUI* owner_;
};

CCameraPreviewUI::CCameraPreviewUI() : kit::Control(L"CameraPreviewUI"), mailbox_(std::make_unique<Mailbox>(this)) {}

// Detaching here, in the body, comes before the members are destroyed, so mailbox_ still has the
// handle Clear needs.
CCameraPreviewUI::~CCameraPreviewUI() { DetachPreviewTarget(); }

void CCameraPreviewUI::AttachAsPreviewTarget() {
  attached_ = true;
  Register();
}

void CCameraPreviewUI::DetachPreviewTarget() {
  if (!attached_) return;
  attached_ = false;
  CameraPreviewTarget::Instance().Clear(mailbox_->handle());
}

void CCameraPreviewUI::Register() {
  const QRect pos = GetPos();
  // Right and bottom are computed as exclusive edges: left 10 and width 100 give 110, where
  // QRect::right() would give 109.
  CameraPreviewTarget::Instance().Set(mailbox_->handle(), pos.left(), pos.top(), pos.left() + pos.width(),
                                      pos.top() + pos.height());
}

void CCameraPreviewUI::SetPos(const QRect& rc) {
  // Compared before the base class stores rc. A pure move counts too, since the target holds the
  // edges as well as the size.
  const bool resized = rc != GetPos();
  kit::Control::SetPos(rc);
  if (attached_ && resized) Register();
}

void CCameraPreviewUI::OnFrameWaiting() {
  if (GetWindow() && !GetWindow()->IsAlive()) {
    // The window closed but its object lives on: it shows nothing any more.
    DetachPreviewTarget();
    return;
  }
  cv::Mat frame = CameraPreviewTarget::Instance().Take(mailbox_->handle());
  // An empty frame or one that is not 8-bit three-channel is dropped, and the previous picture
  // stays.
  if (frame.empty() || frame.type() != CV_8UC3) return;
  frame_ = std::move(frame);
  ++framesShown_;
  Invalidate();
}

void CCameraPreviewUI::Paint(QPainter& p) {
  const int w = GetWidth();
  const int h = GetHeight();
  kit::BgrPixels pixels;
  if (!frame_.empty()) {
    pixels = kit::BgrPixels{frame_.data, frame_.cols, frame_.rows, frame_.step[0]};
  }
  kit::PaintBgrPixelsOnWhite(p, QRect(0, 0, w, h), QRect(1, 1, w - 2, h - 2), pixels);
}

}  // namespace face
