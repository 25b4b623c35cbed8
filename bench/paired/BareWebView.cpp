// The reference for the exam page's launch and memory: one Qt WebEngine view, full screen, on the
// address given, nothing else (no page API, no settings, default profile).
//   bench-bare-web <address>
#include <QApplication>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include "common/StartTrace.h"

// The start's steps are stamped as the client stamps its own (TAVRO_START_TRACE), for the table
// of where the launch goes.
int main(int argc, char** argv) {
  common::StartStep("main");
  if (argc < 2) return 2;
  QApplication app(argc, argv);
  common::StartStep("Qt application");
  QWebEngineView view;
  common::StartStep("browser created");
  QObject::connect(view.page(), &QWebEnginePage::loadingChanged, [](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
      common::StartStep(("page load started " + info.url().path().toStdString()).c_str());
    else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
      common::StartStep(("page loaded " + info.url().path().toStdString()).c_str());
  });
  view.load(QUrl(QString::fromUtf8(argv[1])));
  view.showFullScreen();
  common::StartStep("window shown");
  return app.exec();
}
