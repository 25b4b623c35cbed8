// What the proctor sends over IM: the alert JSON.
#include <string>

#include "FuzzTarget.h"
#include "im/AppAlertParser.h"

TAVRO_FUZZ_TARGET(app_alert) {
  ui::AppAlertRecord alert;
  std::wstring error;
  im::ParseAppAlert(input, alert, error);
}
