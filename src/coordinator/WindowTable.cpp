#include "coordinator/WindowTable.h"

#include <vector>

#include "coordinator/CoordinatorServices.h"
#include "coordinator/MessageList.h"
#include "ui/WindowIds.h"

using namespace ui;

namespace {

// A live face-monitor window is told the interval the request names: lParam 0 the face-monitor
// interval, 1 the automatic-capture interval; a negative (unset) value or another lParam sends
// nothing.
void UpdateFaceMonitor(CoordinatorServices& services, std::uint64_t live, const kit::Message& request) {
  int interval = -1;
  if (request.lParam == 0) interval = services.face.FaceMonitorInterval();
  if (request.lParam == 1) interval = services.face.AutoCaptureInterval();
  if (interval < 0) return;
  kit::PostMessage(live, WM_FACE_MONITOR_INTERVAL, static_cast<std::uintptr_t>(request.lParam), interval);
}

using P = ParentRule;
using L = LiveRule;

WindowRow Row(int id, P parent, L live) {
  WindowRow r;
  r.id = id;
  r.slot = id;
  r.parent = parent;
  r.live = live;
  r.reopen = live;
  return r;
}

const std::vector<WindowRow>& Table() {
  static const std::vector<WindowRow> rows = [] {
    std::vector<WindowRow> t;
    WindowRow login = Row(IDW_LOGIN, P::Coordinator, L::Reshow);
    login.liveMessage = WM_LOGIN_RESHOW;
    login.failureLog = "CLoginUI create | is err,null\r\n";
    t.push_back(login);

    WindowRow captcha = Row(IDW_CAPTCHA, P::Coordinator, L::Keep);
    captcha.keyed = true;
    t.push_back(captcha);

    WindowRow fileCheck = Row(IDW_FILE_CHECK, P::Coordinator, L::Keep);
    fileCheck.startSequence = true;
    t.push_back(fileCheck);

    // Both exam-browser ids fill one member. A page asking again keeps the live window; a flow
    // that brings the browser back (after a log-out and a new login) replaces it.
    for (int id : {IDW_EXAM_BROWSER, IDW_EXAM_BROWSER_URL}) {
      WindowRow browser = Row(id, P::Coordinator, L::Keep);
      browser.slot = IDW_EXAM_BROWSER;
      browser.reopen = L::Replace;
      t.push_back(browser);
    }

    WindowRow face = Row(IDW_FACE_COLLECT, P::ExamBrowserElseNone, L::Keep);
    face.companion = IDW_TOP;
    t.push_back(face);

    for (int id : {IDW_CAMERA_CHECK, IDW_CAMERA_LIST}) {
      WindowRow camera = Row(id, P::FaceCollectElseCoordinator, L::Keep);
      camera.modal = true;
      t.push_back(camera);
    }

    WindowRow monitor = Row(IDW_FACE_MONITOR, P::ExamBrowserElseCoordinator, L::Update);
    monitor.onLive = UpdateFaceMonitor;
    monitor.serialised = true;
    t.push_back(monitor);

    // Its callers ask only while none exists; a new one replaces whatever is left.
    t.push_back(Row(IDW_FLOAT_BUTTON, P::ExamBrowserElseNone, L::Replace));
    t.push_back(Row(IDW_LOAD_WAITING, P::CameraListElseFaceCollectElseCoordinator, L::Keep));
    t.push_back(Row(IDW_COLLECT_HINT, P::FaceCollectElseCoordinator, L::Keep));
    t.push_back(Row(IDW_OPEN_CAMERA_HINT, P::FaceCollectElseCoordinator, L::Keep));

    WindowRow alert = Row(IDW_APP_ALERT, P::ExamBrowserElseNone, L::Forward);
    alert.liveMessage = WM_APP_ALERT_UPDATE;
    alert.modal = true;
    t.push_back(alert);

    for (int id : {IDW_START, IDW_INPUT_CHECK, IDW_UPDATE}) {
      WindowRow step = Row(id, P::Coordinator, L::Keep);
      step.startSequence = true;
      t.push_back(step);
    }
    t.push_back(Row(IDW_TOP, P::FaceCollectElseCoordinator, L::Keep));
    WindowRow examCheck = Row(IDW_EXAM_CHECK, P::Coordinator, L::Keep);
    examCheck.startSequence = true;  // before the input-method check when [start] environment_check is on
    t.push_back(examCheck);
    return t;
  }();
  return rows;
}

}  // namespace

namespace windowtable {

const WindowRow* Find(int id) {
  for (const WindowRow& row : Table())
    if (row.id == id) return &row;
  return nullptr;
}

std::span<const WindowRow> Rows() { return Table(); }

}  // namespace windowtable
