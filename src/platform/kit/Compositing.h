#pragma once
// Whether a compositing manager draws the screen, and the opaque form of a see-through window
// for a screen without one.
//
// A translucent window (a layout with translucent="true": the alert's and the prompts' dimmed
// backdrops, the scan overlay, the waiting card's round corners) is drawn by the compositing
// manager, which blends it over what lies beneath. Without one (light window managers, a bare
// exam session) the X server shows the window's pixels as they are: every see-through pixel
// turns black. The kit then paints such a window opaque:
// - beneath its layout, a picture of the screen under the window, read just before the window
//   was mapped (so the alert dims the exam page as it would with a compositor); without one (the
//   compositor left while the window was shown, or the screen could not be read) a solid mid
//   grey (the alert's backdrop over it is a dark grey);
// - a window with see-through parts (the scan overlay over the camera's live picture, the
//   waiting card's corners) has them cut out (a shape mask): what lies beneath stays live there,
//   the faint parts go too and the rest is shown at full strength.
// A compositor that comes or goes while the window is shown switches it at once.
//
// Who knows: the desktop layer watches the screen's compositor selection and tells the kit
// (SetCompositorPresent, wired by the application); until told, the kit assumes a compositor
// (offscreen tests, the picture tools). Any translucent top-level widget of the program, skinned
// or not, gets the same form with OpaqueBackdrop. GUI thread only.
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <functional>

class QPainter;
class QWidget;

namespace kit {

bool CompositorPresent();
// Records the state and switches every OpaqueBackdrop at once.
void SetCompositorPresent(bool present);

// The colour beneath a translucent window when no picture of the screen under it is known.
QColor OpaqueFallbackColor();

// Keeps one translucent top-level widget right with and without a compositor:
//   BeforeShow() just before the widget is mapped, Paint() first thing in its paintEvent, and
//   UpdateMask() whenever its picture may have changed (queued). The widget's picture is its
//   child widgets' (the controls); the widget itself paints nothing else.
// The widget must have Qt::WA_TranslucentBackground; it is repainted on every change of state.
class OpaqueBackdrop {
 public:
  explicit OpaqueBackdrop(QWidget* widget);
  ~OpaqueBackdrop();
  OpaqueBackdrop(const OpaqueBackdrop&) = delete;
  OpaqueBackdrop& operator=(const OpaqueBackdrop&) = delete;

  // Whether the widget is painted opaque now (translucent widget, no compositor).
  bool Active() const;
  // Reads the screen under the widget's geometry-to-be (no compositor only).
  void BeforeShow();
  // Forgets the picture (the widget was hidden: what lies under it changes).
  void Hidden();
  // Fills the widget with the picture of the screen under it, else the fallback colour; nothing
  // with a compositor.
  void Paint(QPainter& p);
  // Queues a new shape (no compositor): none for a picture with nothing to see through, else
  // the parts at least faintly painted; the whole widget with a compositor.
  void UpdateMask();

 private:
  void Switch();
  void ApplyMask();
  QWidget* widget_;
  QImage under_;  // the screen under the widget when it was shown, in screen coordinates
  QPoint underOrigin_;
  bool maskQueued_ = false;
  bool rendering_ = false;  // the widget is being drawn for its mask: Paint leaves the backdrop out
  bool masked_ = false;
  QRegion mask_;
  QImage solid_;  // a window with see-through parts: its own picture, opaque
  int listener_ = 0;
};

}  // namespace kit
