// The reference for the exam page's launch and memory: one Qt WebEngine view, full screen, on the
// address given, nothing else (no page API, no settings, default profile).
//   bench-bare-web <address>
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  QApplication app(argc, argv);
  QWebEngineView view;
  view.load(QUrl(QString::fromUtf8(argv[1])));
  view.showFullScreen();
  return app.exec();
}
