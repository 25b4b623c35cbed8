#pragma once
// The page of a browser (layer-internal). Pop-ups never become windows: createWindow answers
// with a PopupCatcherPage that learns the target from its first navigation request, refuses it
// (no request goes out, no window appears) and reports the target to the browser's handler.
#include <QWebEnginePage>

namespace web {

class BrowserPage : public QWebEnginePage {
 public:
  BrowserPage(int browserId, QWebEngineProfile* profile, QObject* parent)
      : QWebEnginePage(profile, parent), browserId_(browserId) {}

 protected:
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

 private:
  int browserId_;
};

}  // namespace web
