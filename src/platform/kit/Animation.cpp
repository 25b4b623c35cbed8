/*
 * A timer advances a frame number, and Paint turns that number into the name of the picture to
 * draw. Play, Stop, the visibility watcher and the modal loop listener all lead to UpdateRunning,
 * which alone starts or stops the timer. Attaching creates the timer, so an earlier Play only
 * records the wish in playing_.
 */
#include "platform/kit/Animation.h"

#include <QEvent>
#include <QPainter>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>

#include "platform/kit/ControlWidget.h"
#include "platform/kit/SkinWindow.h"

namespace kit {
namespace {

// Calls back when the control's widget is shown or hidden (by itself or with a parent) and when
// its top-level window is minimised or restored.
class VisibilityWatcher final : public QObject {
 public:
  VisibilityWatcher(QWidget* control, std::function<void()> changed) : QObject(control), changed_(std::move(changed)) {
    control->installEventFilter(this);
    // Minimising is reported to the top-level window, not to the control inside it, so both are
    // watched.
    if (control->window() != control) control->window()->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::WindowStateChange:
        // After the event took effect (isVisible/isMinimized answer the new state).
        QTimer::singleShot(0, this, [this] { changed_(); });
        break;
      default:
        break;
    }
    return false;
  }

 private:
  std::function<void()> changed_;
};

}  // namespace

Animation::~Animation() {
  // The listener captures this, so it must not outlive the object; 0 means none was added.
  if (modalListener_) RemoveModalLoopListener(modalListener_);
  delete watcher_.data();  // when the widget still has it; the timer is a child of the widget
}

void Animation::SetAttribute(const std::wstring& n, const std::wstring& v) {
  // A count of at least 1 keeps the modulo in the timer callback from dividing by zero; an
  // interval of 0 becomes 10.
  if (n == L"frames") pattern_ = v;
  else if (n == L"count") count_ = std::max(1, ParseInt(v));
  else if (n == L"interval") interval_ = std::max(10, ParseInt(v));
  else if (n == L"autoplay") autoplay_ = ParseBool(v);
  else Control::SetAttribute(n, v);
}

void Animation::OnAttached() {
  if (!timer_) {
    timer_ = new QTimer(widget());
    QObject::connect(timer_, &QTimer::timeout, widget(), [this] {
      // A tick that finds the control unseen stops the timer and leaves frame_ alone. Otherwise a
      // count of 4 gives 0, 1, 2, 3, 0.
      if (!CanBeSeen()) return UpdateRunning();
      frame_ = (frame_ + 1) % count_;
      Invalidate();
    });
  }
  if (!watcher_ && widget()) watcher_ = new VisibilityWatcher(widget(), [this] { UpdateRunning(); });
  if (!modalListener_) modalListener_ = AddModalLoopListener([this] { UpdateRunning(); });
  if (autoplay_) Play();
}

void Animation::Play() {
  playing_ = true;
  UpdateRunning();
}

void Animation::Stop() {
  playing_ = false;
  UpdateRunning();
}

bool Animation::IsRunning() const { return timer_ && timer_->isActive(); }

bool Animation::CanBeSeen() const {
  QWidget* w = widget();
  if (!w || !w->isVisible() || w->window()->isMinimized()) return false;
  Handle innermost = InnermostModalWindow();
  // An animation inside the innermost modal window itself keeps running; one in a window beneath
  // pauses.
  return innermost == 0 || (GetWindow() && innermost == GetWindow()->handle());
}

void Animation::UpdateRunning() {
  if (!timer_) return;
  const bool run = playing_ && CanBeSeen();
  // start() on an active timer would begin its interval anew, so a running one is left alone; a
  // changed interval_ applies from the next start.
  if (run && !timer_->isActive()) timer_->start(interval_);
  else if (!run && timer_->isActive()) timer_->stop();
}

void Animation::Paint(QPainter& p) {
  Control::Paint(p);
  if (pattern_.empty()) return;
  // Frame 3 of "wait_%02d.png" gives "wait_03.png". The pattern must take exactly one int.
  QString name = QString::asprintf(QString::fromStdWString(pattern_).toUtf8().constData(), frame_);
  QRect rc(0, 0, GetPos().width(), GetPos().height());
  PaintBackground(p, rc, QColor(), name.toStdWString());
}

}  // namespace kit
