#pragma once
// Window ids of the coordinator's window table and the coordinator's own messages. Shared by the
// coordinator and every window that reports to it.

namespace ui {

enum WindowId : int {
  IDW_LOGIN = 1001,
  IDW_CAPTCHA = 1002,
  IDW_FILE_CHECK = 1003,
  IDW_EXAM_BROWSER = 1004,
  IDW_FACE_COLLECT = 1005,
  IDW_CAMERA_CHECK = 1006,
  IDW_CAMERA_LIST = 1007,
  IDW_FACE_MONITOR = 1008,
  IDW_FLOAT_BUTTON = 1009,
  IDW_LOAD_WAITING = 1010,
  IDW_COLLECT_HINT = 1011,
  IDW_OPEN_CAMERA_HINT = 1012,
  IDW_APP_ALERT = 1013,
  IDW_START = 1014,
  IDW_EXAM_BROWSER_URL = 1015,
  IDW_INPUT_CHECK = 1016,
  IDW_UPDATE = 1017,
  IDW_TOP = 1018,
  IDW_EXAM_CHECK = 1019,
};

// Messages handled by the coordinator (posted to it, never sent). Every message number of the
// program is listed in coordinator/MessageList.h, which refuses two of one receiver.
enum CoordinatorMessage : unsigned {
  WM_OPEN_WINDOW = 0x5F5,        // wParam window id, payload window-specific record
  WM_WINDOW_DESTROYED = 0x5F6,   // wParam window id, lParam verify key for 1002
  WM_INPUT_CHECK_DONE = 0x1A27,  // lParam 1 passed, 0 refused
  WM_FILE_CHECK_DONE = 0x65A,    // lParam number of failed checks
  WM_EXIT_REQUEST = 0x1A28,
  WM_UPDATE_CHOICE = 0x1A2A,    // lParam 1 update now, 0 continue
  WM_CAPTCHA_RESULT = 0x621,    // wParam verify key, lParam 1 passed, 0 not passed
  WM_EXAM_CHECK_DONE = 0x1A2C,  // lParam 1 proceed, 0 leave
  // Like WM_OPEN_WINDOW, for a flow that brings a window back on purpose (the exam browser after
  // a log-out and a new login): the row's reopen rule applies to a live window instead.
  WM_REOPEN_WINDOW = 0x5F7,
  // The face collection timed out twice in a row: upload the photograph anyway (asked on the GUI
  // thread, not on the collection worker that reported it).
  WM_FACE_UPLOAD_COLLECTION = 0x5F8,
};

// Coordinator timer that keeps the desktop locked.
constexpr unsigned kLockTimerId = 2000;
constexpr unsigned kLockTimerPeriodMs = 500;

}  // namespace ui
