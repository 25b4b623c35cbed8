#pragma once
#include <QWidget>

namespace kit {

class Control;

// The widget a control paints into (kit-internal; exposed for host controls and tests).
class ControlWidget : public QWidget {
 public:
  ControlWidget(Control* owner, QWidget* parent);
  Control* control() const { return owner_; }
  void Detach() { owner_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void wheelEvent(QWheelEvent*) override;

 private:
  Control* owner_;
};

}  // namespace kit
