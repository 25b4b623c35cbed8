#pragma once
#include "platform/kit/Control.h"

#include <QPointer>

class QTimer;

namespace kit {

// Plays a numbered picture sequence ("frames" printf pattern, "count", "interval" ms) in a loop;
// "autoplay" (default true) starts it when attached. While it cannot be seen (its window hidden
// or minimised, or a modal prompt of another window in front) it pauses: no timer runs and no
// frame is drawn, and it goes on from the same frame once it can be seen again.
class Animation : public Control {
 public:
  Animation() : Control(L"AnimationUI") {}
  ~Animation() override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void Paint(QPainter& p) override;
  void OnAttached() override;
  void Play();
  void Stop();
  // Asked to play (Play or autoplay) and not stopped since, paused or not.
  bool IsPlaying() const { return playing_; }
  // Its timer runs now: playing and seen.
  bool IsRunning() const;
  int GetFrame() const { return frame_; }

 private:
  bool CanBeSeen() const;
  void UpdateRunning();

  std::wstring pattern_;
  int count_ = 1;
  int interval_ = 100;
  bool autoplay_ = true;
  bool playing_ = false;
  int frame_ = 0;
  QTimer* timer_ = nullptr;
  QPointer<QObject> watcher_;  // show/hide of the control and minimising of its window
  int modalListener_ = 0;
};

}  // namespace kit
