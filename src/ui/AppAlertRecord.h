#pragma once
// A proctor's alert: what the alert window shows. Created with empty texts and id -1; the id is
// carried along and never shown.
#include <string>

namespace ui {

struct AppAlertRecord {
  std::wstring title;
  std::wstring content;
  std::wstring buttonText;
  int id = -1;
};

}  // namespace ui
