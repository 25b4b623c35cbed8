#pragma once
// The proctor's alert as the alert window (CAppAlertUI) shows it: title, content and button text;
// id travels along unshown. The IM controller fills it from the alert JSON, the coordinator passes
// it on by value. A new record has empty texts and id -1. Header only, so the IM layer uses it
// without the window library.
#include <string>

namespace ui {

struct AppAlertRecord {
  std::wstring title;
  std::wstring content;
  std::wstring buttonText;
  int id = -1;
};

}  // namespace ui
