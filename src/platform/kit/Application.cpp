#include "platform/kit/Application.h"

#include <QApplication>

namespace kit {

Application::Application(int& argc, char** argv) : app_(std::make_unique<QApplication>(argc, argv)) {
  // The program ends when its main dialog returns, not when the last window closes.
  QApplication::setQuitOnLastWindowClosed(false);
}

Application::~Application() = default;

bool Application::Exists() { return QApplication::instance() != nullptr; }

}  // namespace kit
