#include "platform/kit/MessageBox.h"

#include <QMessageBox>
#include <mutex>

namespace kit {
namespace {
std::mutex g_handlerMutex;
MessageBoxHandler g_handler;
}  // namespace

int ShowMessageBox(const std::wstring& text, const std::wstring& caption, MessageBoxIcon icon) {
  MessageBoxHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    handler = g_handler;
  }
  if (handler) return handler(text, caption, icon);
  QMessageBox::Icon qtIcon = QMessageBox::NoIcon;
  switch (icon) {
    case MessageBoxIcon::Information: qtIcon = QMessageBox::Information; break;
    case MessageBoxIcon::Warning: qtIcon = QMessageBox::Warning; break;
    case MessageBoxIcon::Error: qtIcon = QMessageBox::Critical; break;
    case MessageBoxIcon::None: break;
  }
  QMessageBox box(qtIcon, QString::fromStdWString(caption), QString::fromStdWString(text),
                  QMessageBox::Ok);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
  return 1;
}

void SetMessageBoxHandlerForTesting(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> lock(g_handlerMutex);
  g_handler = std::move(handler);
}

}  // namespace kit
