#pragma once
#include "platform/kit/Control.h"

class QTimer;

namespace kit {

// Plays a numbered picture sequence ("frames" printf pattern, "count", "interval" ms) in a loop
// while it is visible; "autoplay" (default true) starts it when attached.
class Animation : public Control {
 public:
  Animation() : Control(L"AnimationUI") {}
  ~Animation() override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void Paint(QPainter& p) override;
  void OnAttached() override;
  void Play();
  void Stop();
  bool IsPlaying() const;
  int GetFrame() const { return frame_; }

 private:
  std::wstring pattern_;
  int count_ = 1;
  int interval_ = 100;
  bool autoplay_ = true;
  int frame_ = 0;
  QTimer* timer_ = nullptr;
};

}  // namespace kit
