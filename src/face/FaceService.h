#pragma once
// What the coordinator asks of the face subsystem. Implemented by face::FaceControllerService
// over the face controller.
#include <string>

#include "face/CFaceDetectionControllerDelegate.h"

// What the face controller made of a page's monitoring or capture configuration.
struct FaceSchedule {
  bool active = false;
  int intervalMs = 0;
};

class FaceService {
 public:
  virtual ~FaceService() = default;
  // Interval settings of the face controller, milliseconds; negative: not set. Any thread.
  virtual int FaceMonitorInterval() = 0;
  virtual int AutoCaptureInterval() = 0;
  // GUI thread: the scan animation started: collect the face of that user.
  virtual void StartFaceCollection(int userId) = 0;
  // GUI thread: the scan animation ran to its end (the controller's flag is atomic).
  virtual void SetScanAnimationEnded() = 0;
  // IM thread: a proctor's capture order: parse its configuration, then capture for that user.
  virtual void CaptureByCommand(const std::string& captureConfig, int userId) = 0;
  // GUI thread. Stops every worker of the face controller.
  virtual void StopFaceWorkers() = 0;
  // The exam page's requests (engine UI thread = GUI thread): the controller parses and keeps
  // the face-monitoring and automatic-capture configurations; the screen-cutting switch
  // ("is_open") is only returned.
  virtual FaceSchedule ParseFaceMonitor(const std::string& config) = 0;
  virtual FaceSchedule ParseScreenCaptureByAutomatic(const std::string& config) = 0;
  virtual bool ParseScreenCuttingData(const std::string& config) = 0;
  // Any thread: 0 camera not prepared, 1 a camera was found, 2 the camera runs.
  virtual int CameraState() = 0;
  // GUI thread: the monitoring capture stops (the page switched monitoring off).
  virtual void StopFaceMonitoring() = 0;

  // The face controller's reports go to delegate (the face flow); null detaches. GUI thread.
  virtual void SetFaceControllerDelegate(face::CFaceDetectionControllerDelegate* delegate) = 0;
  // GUI thread: the face flow's steps (each starts a worker of the controller).
  virtual void CheckCameras() = 0;
  virtual void ListCameras() = 0;
  virtual void OpenCamera() = 0;
  virtual void OpenCameraAt(int index) = 0;
  virtual void UploadFaceCollection(int userId) = 0;
  virtual void StartMonitorPreview(int userId) = 0;
  virtual void StartFaceMonitor(int userId) = 0;
  virtual void StartAutoScreenCapture(int userId) = 0;
  // Any thread: the exam page's result for a face window's result code ("" for none).
  virtual std::string CollectionResultJson(int code) = 0;
  // Any thread: the last camera listing found several cameras.
  virtual bool HasSeveralCameras() = 0;
  // Any thread: the exam page's lock-mode text.
  virtual std::string LockStateJson(bool lock) = 0;
};
