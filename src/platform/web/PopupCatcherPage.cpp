/*
 * Waits for a pop-up's first real address, refuses to load it and passes it to the opener's
 * handler.
 */
#include "platform/web/PopupCatcherPage.h"

#include <QCoreApplication>
#include <QTimer>

#include "platform/web/Browser.h"
#include "platform/web/BrowserHandler.h"
#include "platform/web/Runtime.h"

namespace web {

PopupCatcherPage::PopupCatcherPage(int openerId, WindowDisposition disposition, QWebEngineProfile* profile,
                                   QObject* parent)
    : QWebEnginePage(profile, parent), openerId_(openerId), disposition_(disposition) {
  // With this page as context, the timer lapses if the page is destroyed earlier.
  QTimer::singleShot(10000, this, [this] { deleteLater(); });
}

bool PopupCatcherPage::acceptNavigationRequest(const QUrl& url, NavigationType /*type*/, bool isMainFrame) {
  if (!isMainFrame) return false;
  // deleteLater acts only from the event loop, so another navigation may still arrive; it must not
  // be reported twice.
  if (reported_) return false;
  if (url.isEmpty() || url.toString() == QLatin1String("about:blank")) return true;
  reported_ = true;
  std::string target = url.toString().toStdString();
  // Copied because this page may be gone when the report runs; the opener is looked up again by id
  // for the same reason.
  int opener = openerId_;
  WindowDisposition d = disposition_;
  deleteLater();
  // Reported from the event loop: the engine is in the middle of creating this page.
  QTimer::singleShot(0, QCoreApplication::instance(), [opener, target, d] {
    Browser* b = Runtime::FromId(opener);
    if (b && b->handler()) b->handler()->OnBeforePopup(*b, target, d);
  });
  return false;
}

}  // namespace web
