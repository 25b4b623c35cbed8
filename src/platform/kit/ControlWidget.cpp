/*
 * Hands Qt's paint, mouse, hover and wheel events to the owning control, as long as Detach has not
 * cleared owner_. Presses of no interest to the control are ignored, so Qt offers them to the
 * parent widget and in the end to the window.
 */
#include "platform/kit/ControlWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "platform/kit/Control.h"

namespace kit {

ControlWidget::ControlWidget(Control* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  setAttribute(Qt::WA_Hover, false);
  setMouseTracking(false);
}

void ControlWidget::paintEvent(QPaintEvent*) {
  if (!owner_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  owner_->Paint(p);
}

void ControlWidget::mousePressEvent(QMouseEvent* e) {
  if (owner_ && owner_->WantsMouse() && e->button() == Qt::LeftButton) {
    owner_->pressed_ = true;
    owner_->OnMousePress(e->position().toPoint());
    update();
    e->accept();
    return;
  }
  e->ignore();
}

// A click needs press and release on the same control: Qt sends the release here even when the
// pointer has left, so the rect test drops it, while pressed_ is cleared either way.
void ControlWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (owner_ && owner_->WantsMouse() && e->button() == Qt::LeftButton) {
    bool was = owner_->pressed_;
    owner_->pressed_ = false;
    update();
    if (was && rect().contains(e->position().toPoint())) owner_->OnMouseRelease(e->position().toPoint());
    e->accept();
    return;
  }
  e->ignore();
}

void ControlWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (owner_ && owner_->WantsMouse()) {
    e->accept();
    return;
  }
  e->ignore();
}

void ControlWidget::enterEvent(QEnterEvent*) {
  if (owner_) owner_->OnMouseEnter();
}
void ControlWidget::leaveEvent(QEvent*) {
  if (owner_) owner_->OnMouseLeave();
}
void ControlWidget::wheelEvent(QWheelEvent* e) {
  if (owner_) owner_->OnWheel(e->angleDelta().y());
  e->ignore();
}

}  // namespace kit
