#pragma once
// Every message number of the program in one list, with the window (or the coordinator) that
// handles it. Each constant is defined in the header of its receiver; this list only names them,
// and the static_assert below refuses two messages with one number at the same receiver (a
// number may serve two receivers: messages go to one window, not to all). Kit messages reach
// every window, so no window message may take their numbers.
//
// Adding a message: define it in the receiver's header, add one line here.
#include <span>

#include "browser/CMultiTabPageWebBrowserUI.h"
#include "checks/CExamCheckUI.h"
#include "checks/CFileCheckUI.h"
#include "coordinator/CheckFlow.h"
#include "face/CCameraListUI.h"
#include "face/CCollectUserFaceInfoUI.h"
#include "face/CFaceMonitorUI.h"
#include "login/CFirewallVerifyUI.h"
#include "login/CLoginUI.h"
#include "platform/kit/Message.h"
#include "ui/CAppAlertUI.h"
#include "ui/CInputCheckUI.h"
#include "ui/CStartUI.h"
#include "ui/CTopUI.h"
#include "ui/WindowIds.h"

namespace ui {
// The login window's re-show message lives in its header (login/CLoginUI.h), under this name too.
using login::WM_LOGIN_RESHOW;
// The exam browser's lock-mode message lives in its header (browser/CMultiTabPageWebBrowserUI.h).
using exam::WM_EXAM_LOCK_MODE;
// The face monitor's interval message lives in its header (face/CFaceMonitorUI.h), in ui::.
}  // namespace ui

namespace messagelist {

constexpr int kCoordinator = 0;   // receiver: the coordinator
constexpr int kEveryWindow = -1;  // receiver: any window (kit messages)

struct Entry {
  unsigned value;
  int receiver;  // a window id, kCoordinator or kEveryWindow
  const char* name;
};

#define TAVRO_MESSAGE(receiver, name) \
  Entry { static_cast<unsigned>(name), receiver, #name }
inline constexpr Entry kMessages[] = {
    TAVRO_MESSAGE(kEveryWindow, kit::WM_DESTROY),
    TAVRO_MESSAGE(kEveryWindow, kit::WM_CLOSE),
    TAVRO_MESSAGE(kEveryWindow, kit::WM_SHOWWINDOW),
    TAVRO_MESSAGE(kEveryWindow, kit::WM_WINDOWPOSCHANGING),
    TAVRO_MESSAGE(kEveryWindow, kit::WM_KEYDOWN),
    TAVRO_MESSAGE(kEveryWindow, kit::WM_SYSKEYDOWN),
    TAVRO_MESSAGE(kEveryWindow, kit::WM_SYSCOMMAND),
    TAVRO_MESSAGE(kEveryWindow, kit::WM_TIMER),
    TAVRO_MESSAGE(kEveryWindow, kit::WM_LBUTTONDBLCLK),
    TAVRO_MESSAGE(kEveryWindow, kit::WM_DPICHANGED),

    TAVRO_MESSAGE(kCoordinator, ui::WM_OPEN_WINDOW),
    TAVRO_MESSAGE(kCoordinator, ui::WM_WINDOW_DESTROYED),
    TAVRO_MESSAGE(kCoordinator, ui::WM_REOPEN_WINDOW),
    TAVRO_MESSAGE(kCoordinator, ui::WM_FACE_UPLOAD_COLLECTION),
    TAVRO_MESSAGE(kCoordinator, ui::WM_INPUT_CHECK_DONE),
    TAVRO_MESSAGE(kCoordinator, ui::WM_FILE_CHECK_DONE),
    TAVRO_MESSAGE(kCoordinator, ui::WM_EXIT_REQUEST),
    TAVRO_MESSAGE(kCoordinator, ui::WM_UPDATE_CHOICE),
    TAVRO_MESSAGE(kCoordinator, ui::WM_CAPTCHA_RESULT),
    TAVRO_MESSAGE(kCoordinator, ui::WM_EXAM_CHECK_DONE),
    TAVRO_MESSAGE(kCoordinator, WM_CHECK_LOCK_KEYS),

    TAVRO_MESSAGE(ui::IDW_LOGIN, ui::WM_CAPTCHA_RESULT),
    TAVRO_MESSAGE(ui::IDW_LOGIN, ui::WM_LOGIN_RESHOW),
    TAVRO_MESSAGE(ui::IDW_LOGIN, login::WM_LOGIN_CAPTCHA_IMAGE),
    TAVRO_MESSAGE(ui::IDW_LOGIN, login::WM_LOGIN_QR_IMAGE),
    TAVRO_MESSAGE(ui::IDW_LOGIN, login::WM_LOGIN_QR_STATE),
    TAVRO_MESSAGE(ui::IDW_LOGIN, login::WM_LOGIN_QR_ERROR),
    TAVRO_MESSAGE(ui::IDW_LOGIN, login::WM_LOGIN_QR_FAILED),
    TAVRO_MESSAGE(ui::IDW_LOGIN, login::WM_LOGIN_PASSWORD_FAILED),
    TAVRO_MESSAGE(ui::IDW_LOGIN, login::WM_LOGIN_HIDE),
    TAVRO_MESSAGE(ui::IDW_CAPTCHA, login::WM_VERIFY_IMAGE),
    TAVRO_MESSAGE(ui::IDW_CAPTCHA, login::WM_VERIFY_RESULT),
    TAVRO_MESSAGE(ui::IDW_FILE_CHECK, checks::WM_FILE_CHECK_RESULT),
    TAVRO_MESSAGE(ui::IDW_EXAM_CHECK, checks::WM_EXAM_CHECK_PROGRESS),
    TAVRO_MESSAGE(ui::IDW_EXAM_CHECK, checks::WM_EXAM_CHECK_FINISHED),
    TAVRO_MESSAGE(ui::IDW_EXAM_BROWSER, ui::WM_EXAM_LOCK_MODE),
    TAVRO_MESSAGE(ui::IDW_EXAM_BROWSER, exam::WM_EXAM_FACE_CHECK_RESULT),
    TAVRO_MESSAGE(ui::IDW_EXAM_BROWSER, exam::WM_EXAM_FACE_MONITOR_RESULT),
    TAVRO_MESSAGE(ui::IDW_EXAM_BROWSER, exam::WM_EXAM_LIFECYCLE_RESULT),
    TAVRO_MESSAGE(ui::IDW_EXAM_BROWSER, exam::WM_EXAM_SNAPSHOT_RESULT),
    TAVRO_MESSAGE(ui::IDW_EXAM_BROWSER, exam::WM_EXAM_WEB_LOGOUT),
    TAVRO_MESSAGE(ui::IDW_EXAM_BROWSER, exam::WM_EXAM_OPEN_IN_NEW_TAB),
    TAVRO_MESSAGE(ui::IDW_EXAM_BROWSER, exam::WM_EXAM_BROWSER_CREATED),
    TAVRO_MESSAGE(ui::IDW_EXAM_BROWSER, exam::WM_EXAM_TITLE_CHANGED),
    TAVRO_MESSAGE(ui::IDW_EXAM_BROWSER, exam::WM_EXAM_FULLSCREEN),
    TAVRO_MESSAGE(ui::IDW_EXAM_BROWSER, exam::WM_EXAM_LOAD_STARTED),
    TAVRO_MESSAGE(ui::IDW_EXAM_BROWSER, exam::WM_EXAM_LOAD_FINISHED),
    TAVRO_MESSAGE(ui::IDW_EXAM_BROWSER, exam::WM_EXAM_TAB_CLOSED),
    TAVRO_MESSAGE(ui::IDW_EXAM_BROWSER, exam::WM_EXAM_CREATE_FAILED),
    TAVRO_MESSAGE(ui::IDW_EXAM_BROWSER, exam::WM_EXAM_COOKIES_READY),
    TAVRO_MESSAGE(ui::IDW_EXAM_BROWSER, exam::WM_EXAM_ZOOM_CHANGED),
    TAVRO_MESSAGE(ui::IDW_FACE_MONITOR, ui::WM_FACE_MONITOR_INTERVAL),
    TAVRO_MESSAGE(ui::IDW_FACE_MONITOR, face::WM_MONITOR_PICTURE),
    TAVRO_MESSAGE(ui::IDW_FACE_COLLECT, face::WM_FACE_CLOSE_CODE),
    TAVRO_MESSAGE(ui::IDW_FACE_COLLECT, face::WM_FACE_PICTURE),
    TAVRO_MESSAGE(ui::IDW_FACE_COLLECT, face::WM_FACE_RESULT_ALT),
    TAVRO_MESSAGE(ui::IDW_FACE_COLLECT, face::WM_FACE_START_CAMERA),
    TAVRO_MESSAGE(ui::IDW_FACE_COLLECT, face::WM_FACE_RESULT),
    TAVRO_MESSAGE(ui::IDW_FACE_COLLECT, ui::WM_TOP_OVERLAY_READY),
    TAVRO_MESSAGE(ui::IDW_CAMERA_LIST, face::WM_CAMERA_LIST_RESULT),
    TAVRO_MESSAGE(ui::IDW_TOP, ui::WM_TOP_EYE_HINT),
    TAVRO_MESSAGE(ui::IDW_APP_ALERT, ui::WM_APP_ALERT_UPDATE),
    TAVRO_MESSAGE(ui::IDW_START, ui::WM_START_RESULT),
    TAVRO_MESSAGE(ui::IDW_INPUT_CHECK, ui::WM_INPUT_CHECK_RESULT),
    TAVRO_MESSAGE(ui::IDW_TOP, ui::WM_TOP_START_SCAN),
    TAVRO_MESSAGE(ui::IDW_TOP, ui::WM_TOP_SCAN_CONTROL),
};
#undef TAVRO_MESSAGE

// True when no two entries clash: the same number at the same receiver, or any message on a kit
// message's number (the coordinator is a window too).
constexpr bool NoClash(std::span<const Entry> list) {
  for (size_t i = 0; i < list.size(); ++i) {
    for (size_t j = i + 1; j < list.size(); ++j) {
      if (list[i].value != list[j].value) continue;
      bool kitInvolved = list[i].receiver == kEveryWindow || list[j].receiver == kEveryWindow;
      if (list[i].receiver == list[j].receiver || kitInvolved) return false;
    }
  }
  return true;
}

static_assert(NoClash(kMessages), "two messages of one receiver share a number (see MessageList.h)");

}  // namespace messagelist
