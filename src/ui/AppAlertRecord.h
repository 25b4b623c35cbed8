#pragma once
// The proctor's alert as the alert window shows it: the IM channel's record, one type for both.
#include "im/AlertRecord.h"

namespace ui {

using AppAlertRecord = im::AlertRecord;

}  // namespace ui
