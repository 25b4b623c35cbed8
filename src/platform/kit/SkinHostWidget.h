#pragma once
// The frameless Qt widget of a skinned window (kit internal). It forwards mouse, resize, close and
// key events to its SkinWindow and paints the layout's window background. GUI thread.
#include <QColor>
#include <QWidget>
#include <memory>

#include "platform/kit/Compositing.h"

namespace kit {

class SkinWindow;

class SkinHostWidget : public QWidget {
 public:
  SkinHostWidget(SkinWindow* owner, QWidget* parent);
  ~SkinHostWidget() override;
  SkinWindow* owner() const { return owner_; }
  void DetachOwner() { owner_ = nullptr; }
  void SetBackground(QColor c) {
    bk_ = c;
    update();
  }
  // A see-through window (the layout's translucent="true"), opaque without a compositor.
  void SetTranslucent();
  // The window was hidden by its owner.
  void Hidden() {
    if (backdrop_) backdrop_->Hidden();
  }
  // Drops the native window (another client destroyed it on the server) and makes a new one.
  void RemakeNative();
  // A key press somewhere in this window (virtual key, Alt held): true when the window's message
  // filter or its default keys consumed it.
  bool KeyPressed(unsigned vk, bool alt);
  // The application-wide filter that routes key presses to KeyPressed (once per process).
  static void InstallKeyFilter();

 protected:
  bool event(QEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void closeEvent(QCloseEvent*) override;

 private:
  SkinWindow* owner_;
  QColor bk_;
  std::unique_ptr<OpaqueBackdrop> backdrop_;
};

}  // namespace kit
