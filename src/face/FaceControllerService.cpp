#include "face/FaceControllerService.h"

#include "face/CCameraCheckUI.h"
#include "face/CCameraListUI.h"
#include "face/CCollectHintUI.h"
#include "face/CCollectUserFaceInfoUI.h"
#include "face/CFaceMonitorUI.h"
#include "face/COpenCameraHintUI.h"
#include "ui/WindowIds.h"

namespace face {

namespace {

int IntervalIfOn(const FunctionConfig& config) { return config.enable ? config.interval : -1; }
FaceSchedule ScheduleOf(const FunctionConfig& config) { return FaceSchedule{config.enable, config.interval}; }

// A face window with its delegate, created owned by the request's parent and reporting to its
// notify window; centred when asked. Null without the delegate or when the window was not made.
template <typename W, typename D>
std::unique_ptr<kit::Window> MakeOwned(std::unique_ptr<W> w, const WindowRequest& r, const wchar_t* className,
                                       const wchar_t* skin, const wchar_t* title, bool centre) {
  auto* delegate = r.Delegate<D>();
  if (!delegate) return nullptr;
  w->SetDelegate(delegate);
  if (!w->CreateOwned(r.id, className, skin, r.parent, title, r.notify)) return nullptr;
  if (centre) w->CenterWindow();
  return w;
}

}  // namespace

int FaceControllerService::FaceMonitorInterval() { return IntervalIfOn(controller_.FaceMonitorConfig()); }
int FaceControllerService::AutoCaptureInterval() { return IntervalIfOn(controller_.AutoCaptureConfig()); }

void FaceControllerService::CaptureByCommand(const std::string& captureConfig, int userId) {
  controller_.ParseScreenCaptureByHand(captureConfig);
  controller_.CaptureNow(userId);
}

FaceSchedule FaceControllerService::ParseFaceMonitor(const std::string& config) {
  return ScheduleOf(controller_.ParseFaceMonitor(config));
}

FaceSchedule FaceControllerService::ParseScreenCaptureByAutomatic(const std::string& config) {
  return ScheduleOf(controller_.ParseScreenCaptureByAutomatic(config));
}

void FaceControllerService::RegisterWindows(WindowFactory& factory) {
  factory.Register(ui::IDW_FACE_COLLECT, [](const WindowRequest& r) {
    return MakeOwned<CCollectUserFaceInfoUI, CCollectUserFaceInfoUIDelegate>(
        std::make_unique<CCollectUserFaceInfoUI>(r.candidateName), r, L"CollectUserFaceInfoUI", L"CollectDataUI.xml",
        L"人脸检测窗口", false);
  });
  factory.Register(ui::IDW_CAMERA_CHECK, [](const WindowRequest& r) {
    return MakeOwned<CCameraCheckUI, CCameraCheckUIDelegate>(std::make_unique<CCameraCheckUI>(), r, L"CameraCheckUI",
                                                             L"CameraCheckUI.xml", L"", true);
  });
  factory.Register(ui::IDW_CAMERA_LIST, [](const WindowRequest& r) {
    const auto* names = r.message ? r.message->Get<std::vector<std::string>>() : nullptr;
    return MakeOwned<CCameraListUI, CCameraListDelegate>(
        std::make_unique<CCameraListUI>(names ? *names : std::vector<std::string>{}), r, L"CameraListUI",
        L"CameraListUI.xml", L"", true);
  });
  factory.Register(ui::IDW_FACE_MONITOR, [this](const WindowRequest& r) {
    const FunctionConfig monitor = controller_.FaceMonitorConfig(), capture = controller_.AutoCaptureConfig();
    return MakeOwned<CFaceMonitorUI, CFaceMonitorUIDelegate>(
        std::make_unique<CFaceMonitorUI>(desktop_, monitor.enable ? monitor.interval : 0,
                                         capture.enable ? capture.interval : 0),
        r, L"FaceMonitorUI", L"FaceMonitorUI.xml", L"", false);
  });
  factory.Register(ui::IDW_COLLECT_HINT, [this](const WindowRequest& r) {
    return MakeOwned<CCollectHintUI, CCollectHintUIDelegate>(
        std::make_unique<CCollectHintUI>(controller_.HasSeveralCameras()), r, L"CollectHintUI", L"CollectHintUI.xml",
        L"", true);
  });
  factory.Register(ui::IDW_OPEN_CAMERA_HINT, [](const WindowRequest& r) {
    return MakeOwned<COpenCameraHintUI, COpenCameraHintUIDelegate>(
        std::make_unique<COpenCameraHintUI>(), r, L"OpenCameraHintUI", L"OpenCameraHintUI.xml", L"", true);
  });
}

}  // namespace face
