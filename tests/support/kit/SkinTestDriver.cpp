/*
 * Builds mouse and key events and delivers them with sendEvent, which returns only after the
 * target has handled them. A test can therefore check the effect right after the call, but a click
 * whose handler runs a modal loop returns only when that loop ends.
 */
#include "support/kit/SkinTestDriver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kit {
namespace {

void SendMouse(QWidget* target, QEvent::Type type, QPoint local) {
  QPointF global = target->mapToGlobal(QPointF(local));
  // The set holds the buttons down after the event, so it is empty on release although the event
  // still names the left button.
  Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(local), global, Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &e);
}

}  // namespace

bool SimulateClick(Control* control) {
  if (!control || !control->widget()) return false;
  QWidget* w = control->widget();
  QPoint c = w->rect().center();
  SendMouse(w, QEvent::MouseButtonPress, c);
  SendMouse(w, QEvent::MouseButtonRelease, c);
  return true;
}

bool SimulateClick(SkinWindow& window, const std::wstring& controlName) {
  return SimulateClick(window.FindControl(controlName));
}

void SimulateDoubleClick(SkinWindow& window, QPoint clientPoint) {
  QWidget* host = window.widget();
  if (!host) return;
  QWidget* target = host->childAt(clientPoint);
  if (!target) target = host;
  QPoint local = target->mapFrom(host, clientPoint);
  // Qt's own order for a double click: the DblClick event takes the place of the second press.
  SendMouse(target, QEvent::MouseButtonPress, local);
  SendMouse(target, QEvent::MouseButtonRelease, local);
  SendMouse(target, QEvent::MouseButtonDblClick, local);
  SendMouse(target, QEvent::MouseButtonRelease, local);
}

void SimulateKey(SkinWindow& window, int qtKey, Qt::KeyboardModifiers modifiers) {
  QWidget* host = window.widget();
  if (!host) return;
  // The window's own focus widget: the window need not be the active one.
  QWidget* target = host->focusWidget();
  if (!target) target = host;
  QString text;
  // Only printable ASCII without Alt or Ctrl carries text, and in lower case even with Shift:
  // Qt::Key_A (0x41) gives "a".
  if (qtKey >= 0x20 && qtKey < 0x7F && !(modifiers & (Qt::AltModifier | Qt::ControlModifier)))
    text = QChar(qtKey).toLower();
  QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
  QApplication::sendEvent(target, &release);
}

}  // namespace kit
