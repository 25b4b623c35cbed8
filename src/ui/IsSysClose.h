#pragma once
// The system close request (Alt+F4, the caption's close) that several windows refuse.
#include "platform/kit/Message.h"

namespace ui {

inline bool IsSysClose(const kit::Message& msg) {
  return msg.id == kit::WM_SYSCOMMAND && (msg.wParam & 0xFFF0) == kit::SC_CLOSE;
}

}  // namespace ui
