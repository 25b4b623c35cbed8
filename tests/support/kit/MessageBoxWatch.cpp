/*
 * A repeating 5 ms timer scans the top-level widgets, and each visible message box that carries no
 * mark yet is marked, copied into boxes_ and then dismissed. Marking and recording come before the
 * click, because the click can end the box's loop and let the code that showed it run on.
 */
#include "support/kit/MessageBoxWatch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace testsupport {

namespace {

kit::MessageBoxIcon IconOf(QMessageBox::Icon icon) {
  switch (icon) {
    case QMessageBox::Information:
      return kit::MessageBoxIcon::Information;
    case QMessageBox::Warning:
      return kit::MessageBoxIcon::Warning;
    case QMessageBox::Critical:
      return kit::MessageBoxIcon::Error;
    default:
      return kit::MessageBoxIcon::None;
  }
}

}  // namespace

MessageBoxWatch::MessageBoxWatch() : timer_(std::make_unique<QTimer>()) {
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { Look(); });
  timer_->start(5);
}

MessageBoxWatch::~MessageBoxWatch() = default;

void MessageBoxWatch::Look() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    // Marked on the box itself: a later box may live at a freed one's address.
    if (!box || !box->isVisible() || box->property("answeredByTest").toBool()) continue;
    box->setProperty("answeredByTest", true);
    boxes_.push_back(Box{box->text().toStdWString(), box->windowTitle().toStdWString(), IconOf(box->icon())});
    // A box without an OK button is ended with the same result code, so its caller gets OK either
    // way.
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
    else box->done(QMessageBox::Ok);
  }
}

}  // namespace testsupport
