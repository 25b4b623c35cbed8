#pragma once
// The face controller as the coordinator's FaceService (the schedules in the coordinator's form,
// the commanded capture as one step), and the makers of the face windows for the window table.
// Threads as FaceService says.
#include "face/CFaceDetectionController.h"
#include "face/FaceService.h"
#include "ui/WindowFactory.h"

namespace face {

class FaceControllerService final : public FaceService {
 public:
  // controller and desktop outlive this object and the factory it registers with.
  FaceControllerService(CFaceDetectionController& controller, desktop::Desktop& desktop)
      : controller_(controller), desktop_(desktop) {}

  // The face check, camera check and list, monitor, hint and open-camera windows.
  void RegisterWindows(WindowFactory& factory);

  int FaceMonitorInterval() override;
  int AutoCaptureInterval() override;
  void StartFaceCollection(int userId) override { controller_.StartFaceCollection(userId); }
  void SetScanAnimationEnded() override { controller_.SetScanAnimationEnded(); }
  void CaptureByCommand(const std::string& captureConfig, int userId) override;
  void StopFaceWorkers() override { controller_.StopAll(); }
  FaceSchedule ParseFaceMonitor(const std::string& config) override;
  FaceSchedule ParseScreenCaptureByAutomatic(const std::string& config) override;
  bool ParseScreenCuttingData(const std::string& config) override { return controller_.ParseScreenCuttingData(config); }
  int CameraState() override { return controller_.GetCameraState(); }
  void StopFaceMonitoring() override { controller_.StopAll(); }
  void SetFaceControllerDelegate(CFaceDetectionControllerDelegate* delegate) override {
    controller_.SetDelegate(delegate);
  }
  void CheckCameras() override { controller_.CheckCameras(); }
  void ListCameras() override { controller_.ListCameras(); }
  void OpenCamera() override { controller_.OpenCamera(); }
  void OpenCameraAt(int index) override { controller_.OpenCameraAt(index); }
  void UploadFaceCollection(int userId) override { controller_.UploadFaceCollection(userId); }
  void StartMonitorPreview(int userId) override { controller_.StartMonitorPreview(userId); }
  void StartFaceMonitor(int userId) override { controller_.StartFaceMonitor(userId); }
  void StartAutoScreenCapture(int userId) override { controller_.StartAutoScreenCapture(userId); }
  std::string CollectionResultJson(int code) override { return controller_.CollectionResultJson(code); }
  bool HasSeveralCameras() override { return controller_.HasSeveralCameras(); }
  std::string LockStateJson(bool lock) override { return CFaceDetectionController::LockStateJson(lock); }

 private:
  CFaceDetectionController& controller_;
  desktop::Desktop& desktop_;
};

}  // namespace face
