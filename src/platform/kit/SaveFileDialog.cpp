#include "platform/kit/SaveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <mutex>

#include "platform/kit/Window.h"

namespace kit {
namespace {
std::mutex g_handlerMutex;
SaveFileDialogHandler g_handler;
std::function<void(bool)> g_systemDialogHook;  // GUI thread

// Runs the hook around one dialog, also when the dialog ends by an exception.
class SystemDialogScope {
 public:
  SystemDialogScope() {
    if (g_systemDialogHook) g_systemDialogHook(true);
  }
  ~SystemDialogScope() {
    if (g_systemDialogHook) g_systemDialogHook(false);
  }
  SystemDialogScope(const SystemDialogScope&) = delete;
  SystemDialogScope& operator=(const SystemDialogScope&) = delete;
};
}  // namespace

bool ShowSaveFileDialog(Handle owner, const std::wstring& suggestedName, std::wstring* path) {
  SaveFileDialogHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    handler = g_handler;
  }
  SystemDialogScope scope;
  if (handler) return handler(suggestedName, path);
  Window* w = FromHandle(owner);
  QWidget* parent = w ? w->widget() : nullptr;
  QString proposed = QDir::home().filePath(QString::fromStdWString(suggestedName));
  QString chosen = QFileDialog::getSaveFileName(parent, QString(), proposed);
  if (chosen.isEmpty()) return false;
  if (path) *path = chosen.toStdWString();
  return true;
}

void SetSystemDialogHook(std::function<void(bool open)> hook) { g_systemDialogHook = std::move(hook); }

void SetSaveFileDialogHandlerForTesting(SaveFileDialogHandler handler) {
  std::lock_guard<std::mutex> lock(g_handlerMutex);
  g_handler = std::move(handler);
}

}  // namespace kit
