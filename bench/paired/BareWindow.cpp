// The reference for launch -> start window: one plain Qt Widgets window of the start window's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare"));
  window.resize(600, 400);
  window.show();
  return app.exec();
}
