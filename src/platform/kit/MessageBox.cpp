#include "platform/kit/MessageBox.h"

#include <QMessageBox>

namespace kit {

int ShowMessageBox(const std::wstring& text, const std::wstring& caption, MessageBoxIcon icon) {
  QMessageBox::Icon qtIcon = QMessageBox::NoIcon;
  switch (icon) {
    case MessageBoxIcon::Information:
      qtIcon = QMessageBox::Information;
      break;
    case MessageBoxIcon::Warning:
      qtIcon = QMessageBox::Warning;
      break;
    case MessageBoxIcon::Error:
      qtIcon = QMessageBox::Critical;
      break;
    case MessageBoxIcon::None:
      break;
  }
  QMessageBox box(qtIcon, QString::fromStdWString(caption), QString::fromStdWString(text), QMessageBox::Ok);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
  return 1;
}

}  // namespace kit
