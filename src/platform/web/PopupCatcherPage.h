#pragma once
// A throw-away page handed to the engine for a pop-up (layer-internal): its first main-frame
// navigation (after the initial about:blank) names the pop-up's target; the navigation is refused
// and the target goes to the opener's handler. The page deletes itself then, or after a few
// seconds when no navigation came.
#include <QWebEnginePage>

#include "platform/web/WebRecords.h"

namespace web {

class PopupCatcherPage : public QWebEnginePage {
 public:
  PopupCatcherPage(int openerId, WindowDisposition disposition, QWebEngineProfile* profile, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  int openerId_;
  WindowDisposition disposition_;
  bool reported_ = false;
};

}  // namespace web
