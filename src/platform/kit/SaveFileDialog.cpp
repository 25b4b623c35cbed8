#include "platform/kit/SaveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <mutex>

#include "platform/kit/Window.h"

namespace kit {
namespace {
std::mutex g_handlerMutex;
SaveFileDialogHandler g_handler;
}  // namespace

bool ShowSaveFileDialog(Handle owner, const std::wstring& suggestedName, std::wstring* path) {
  SaveFileDialogHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    handler = g_handler;
  }
  if (handler) return handler(suggestedName, path);
  Window* w = FromHandle(owner);
  QWidget* parent = w ? w->widget() : nullptr;
  QString proposed = QDir::home().filePath(QString::fromStdWString(suggestedName));
  QString chosen = QFileDialog::getSaveFileName(parent, QString(), proposed);
  if (chosen.isEmpty()) return false;
  if (path) *path = chosen.toStdWString();
  return true;
}

void SetSaveFileDialogHandlerForTesting(SaveFileDialogHandler handler) {
  std::lock_guard<std::mutex> lock(g_handlerMutex);
  g_handler = std::move(handler);
}

}  // namespace kit
