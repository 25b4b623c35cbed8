#pragma once
// The face window (1005, "CollectDataUI.xml"): the candidate's name, the instructions of
// face_check_config.ini ([info] field_count, field_1 ...), and the live camera picture in
// "show_face_hlayout" with the scan overlay (CTopUI, 1018) laid over it. It starts the camera
// check when it is shown and ends with a result code the coordinator turns into the page's
// result: 0 closed by the candidate, 1 camera skipped, 2 camera given up, 3 uploaded after
// time-outs, 4 collected, 5 cancelled.
//
// Messages: WM_FACE_START_CAMERA (one camera found: open it), WM_FACE_PICTURE (payload: wide
// path of a picture for the background of the picture area), WM_FACE_RESULT (lParam code),
// WM_FACE_RESULT_ALT (lParam code), WM_FACE_CLOSE_CODE (wParam code). GUI thread.
#include <string>
#include <vector>

#include "ui/CTavroExamSystemBaseUI.h"

namespace face {

class CCameraPreviewUI;

constexpr unsigned WM_FACE_CLOSE_CODE = 0x668;    // 1640: wParam result code
constexpr unsigned WM_FACE_PICTURE = 0x669;       // 1641: payload std::wstring path
constexpr unsigned WM_FACE_RESULT_ALT = 0x66E;    // 1646: lParam result code
constexpr unsigned WM_FACE_START_CAMERA = 0x670;  // 1648
constexpr unsigned WM_FACE_RESULT = 0x671;        // 1649: lParam result code

// Timer that keeps the overlay over the picture area while the window moves.
constexpr unsigned kOverlayTimerId = 2025;

// Called on the GUI thread by CCollectUserFaceInfoUI. Implemented by the coordinator.
class CCollectUserFaceInfoUIDelegate {
 public:
  virtual void OnCollectWindowClosed(int code) = 0;  // slot 0
  virtual void OnCheckCameras() = 0;                 // slot 1
  virtual void OnOpenCamera() = 0;                   // slot 2

 protected:
  ~CCollectUserFaceInfoUIDelegate() = default;
};

class CCollectUserFaceInfoUI : public ui::CTavroExamSystemBaseUI {
 public:
  explicit CCollectUserFaceInfoUI(std::wstring candidateName) : candidateName_(std::move(candidateName)) {}
  void SetDelegate(CCollectUserFaceInfoUIDelegate* delegate) { delegate_ = delegate; }
  std::intptr_t HandleMessage(kit::Message& msg) override;

  // The control that shows the camera (named "show_face_hlayout").
  CCameraPreviewUI* Preview() const { return preview_; }
  kit::Handle Overlay() const { return overlay_; }
  // Lays the overlay over the picture area (centred on it).
  void PlaceOverlay();

  // The instruction lines of face_check_config.ini beside the executable, empty ones left out.
  static std::vector<std::wstring> ReadInstructions();

 protected:
  void InitWindow() override;
  void Notify(kit::NotifyMsg& msg) override;
  void OnClick(kit::NotifyMsg& msg) override;

 private:
  void Finish(int code);
  std::wstring candidateName_;
  CCollectUserFaceInfoUIDelegate* delegate_ = nullptr;
  CCameraPreviewUI* preview_ = nullptr;
  kit::Handle overlay_ = 0;
  QRect placedFor_;
  bool finished_ = false;
};

}  // namespace face
