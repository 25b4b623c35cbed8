#include "platform/kit/SkinHostWidget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>

#include "platform/kit/SkinWindow.h"
#include "platform/kit/VirtualKey.h"

namespace kit {
namespace {

// Routes key presses of every skinned window through its message filter, whichever of its
// widgets has the focus.
class KeyFilter final : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !obj->isWidgetType()) return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    for (QWidget* w = static_cast<QWidget*>(obj); w; w = w->parentWidget()) {
      if (auto* host = dynamic_cast<SkinHostWidget*>(w)) {
        unsigned vk = VirtualKeyFromQtKey(ke->key());
        if (vk == 0) return false;
        return host->KeyPressed(vk, ke->modifiers() & Qt::AltModifier);
      }
    }
    return false;
  }
};

}  // namespace

void SkinHostWidget::InstallKeyFilter() {
  static KeyFilter* filter = nullptr;
  if (!filter && QCoreApplication::instance()) {
    filter = new KeyFilter;
    QCoreApplication::instance()->installEventFilter(filter);
  }
}

bool SkinHostWidget::KeyPressed(unsigned vk, bool alt) {
  return owner_ && owner_->OnKeyEvent(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk);
}

SkinHostWidget::SkinHostWidget(SkinWindow* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFocusPolicy(Qt::StrongFocus);
}

SkinHostWidget::~SkinHostWidget() {
  if (owner_) owner_->OnHostWidgetDestroyed();
}

void SkinHostWidget::SetTranslucent() {
  setAttribute(Qt::WA_TranslucentBackground);
  if (!backdrop_) backdrop_ = std::make_unique<OpaqueBackdrop>(this);
}

void SkinHostWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (backdrop_) backdrop_->Paint(p);
  if (bk_.isValid() && bk_.alpha() > 0) p.fillRect(rect(), bk_);
}

void SkinHostWidget::RemakeNative() {
  // Widgets drawn through the window's graphics context (the web view's) keep it until told that
  // their window changes, as a reparenting tells them; a new window without that crashes them.
  const auto tell = [this](QEvent::Type type) {
    for (QWidget* child : findChildren<QWidget*>()) {
      QEvent e(type);
      QCoreApplication::sendEvent(child, &e);
    }
  };
  tell(QEvent::WindowAboutToChangeInternal);
  destroy(true, true);
  create();
  tell(QEvent::WindowChangeInternal);
}

bool SkinHostWidget::event(QEvent* e) {
  // A control's picture changed (the window is about to be painted again): the shape follows,
  // also where the present shape leaves no room to paint.
  if (e->type() == QEvent::UpdateRequest && backdrop_) backdrop_->UpdateMask();
  return QWidget::event(e);
}

void SkinHostWidget::showEvent(QShowEvent* e) {
  // Before the window is mapped: the screen shows what lies under it.
  if (backdrop_ && !e->spontaneous()) backdrop_->BeforeShow();
  QWidget::showEvent(e);
}
void SkinHostWidget::resizeEvent(QResizeEvent*) {
  if (owner_) owner_->OnHostResized();
}
void SkinHostWidget::mousePressEvent(QMouseEvent* e) {
  if (owner_) owner_->OnHostMousePress(e->position().toPoint(), e->button() == Qt::LeftButton);
  e->accept();
}
void SkinHostWidget::mouseMoveEvent(QMouseEvent* e) {
  if (owner_) owner_->OnHostMouseMove(e->globalPosition().toPoint());
}
void SkinHostWidget::mouseReleaseEvent(QMouseEvent*) {
  if (owner_) owner_->OnHostMouseRelease();
}
void SkinHostWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (owner_ && e->button() == Qt::LeftButton) owner_->OnHostDoubleClick(e->position().toPoint());
  e->accept();
}
void SkinHostWidget::closeEvent(QCloseEvent* e) {
  // The window manager's close (Alt+F4, title bar): the system close command decides.
  e->ignore();
  if (owner_) owner_->OnHostCloseRequested();
}

}  // namespace kit
