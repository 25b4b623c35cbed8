#pragma once
// Every coordinator service in one recording fake: each call is journalled with its arguments
// ("ShowHideTaskBar(1)", "ShowPrompt(缺失数据库文件！,1)", UTF-8), and the answers are plain fields
// the test sets before the run. Calls may arrive on any thread (the IM flow calls the face and
// exam-browser services from the IM thread); the journal is locked.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "coordinator/CoordinatorServices.h"

namespace testsupport {

class FakeCoordinatorServices : public DesktopLockService,
                                public InputMethodService,
                                public UnitStoreService,
                                public UpdaterService,
                                public PromptService,
                                public LoginService,
                                public FaceService,
                                public ExamBrowserService,
                                public CheckService {
 public:
  CoordinatorServices Services() { return {*this, *this, *this, *this, *this, *this, *this, *this, *this}; }

  // Answers.
  bool unitLoads = true;
  UnitData unitData{L"42", L"测试学校", L"token", false};
  std::wstring unitError = L"缺失数据库文件！";
  bool newerVersion = false;
  std::wstring newVersion, releaseNotes;
  bool updaterStarts = false;
  int promptAnswer = 2;
  bool loginAvailable = true;
  int faceMonitorInterval = -1;
  int autoCaptureInterval = -1;
  std::atomic<bool> faceCheckDone{false};
  bool environmentCheck = false;  // [start] environment_check
  bool sessionLockable = true;    // false: a Wayland session
  checks::CExamCheckControllerDelegate* runnerDelegate = nullptr;
  FaceSchedule faceMonitorSchedule;  // ParseFaceMonitor's answer
  FaceSchedule autoCaptureSchedule;  // ParseScreenCaptureByAutomatic's answer
  bool screenCuttingOpen = false;    // ParseScreenCuttingData's answer
  std::atomic<int> cameraState{0};
  std::string collectionResult = R"({"collectStatus":1})";  // CollectionResultJson's answer
  std::atomic<bool> severalCameras{false};
  std::atomic<face::CFaceDetectionControllerDelegate*> faceDelegate{nullptr};

  // The journal, in call order.
  std::vector<std::string> Calls() const;
  // Only the calls whose name (the text before "(") is one of names.
  std::vector<std::string> CallsOf(std::initializer_list<const char*> names) const;
  void ClearCalls();

  void ShowHideTaskBar(bool hide) override;
  void WatchTaskManager() override;
  bool SessionCanBeLocked() override;
  void InitInputMethods() override;
  void RestoreInputMethods() override;
  bool LoadUnitData(UnitData* unit, std::wstring* error) override;
  bool CheckForUpdate(std::wstring* version, std::wstring* message) override;
  bool StartUpdater() override;
  int ShowPrompt(const std::wstring& text, int type) override;
  void ShowMessageBox(const std::wstring& text, const std::wstring& caption) override;
  bool RequestUnitLoginUrl(const std::wstring& unitId) override;
  void StopLoginWorkers() override;
  int FaceMonitorInterval() override;
  int AutoCaptureInterval() override;
  void StartFaceCollection(int userId) override;
  void SetScanAnimationEnded() override;
  void CaptureByCommand(const std::string& captureConfig, int userId) override;
  void StopFaceWorkers() override;
  FaceSchedule ParseFaceMonitor(const std::string& config) override;
  FaceSchedule ParseScreenCaptureByAutomatic(const std::string& config) override;
  bool ParseScreenCuttingData(const std::string& config) override;
  int CameraState() override;
  void StopFaceMonitoring() override;
  void SetFaceControllerDelegate(face::CFaceDetectionControllerDelegate* delegate) override;
  void CheckCameras() override;
  void ListCameras() override;
  void OpenCamera() override;
  void OpenCameraAt(int index) override;
  void UploadFaceCollection(int userId) override;
  void StartMonitorPreview(int userId) override;
  void StartFaceMonitor(int userId) override;
  void StartAutoScreenCapture(int userId) override;
  std::string CollectionResultJson(int code) override;
  bool HasSeveralCameras() override;
  std::string LockStateJson(bool lock) override;
  bool FaceCheckDone() override;
  void StopRunner() override;
  bool EnvironmentCheckEnabled() override;
  void SetRunnerDelegate(checks::CExamCheckControllerDelegate* delegate) override;
  void StartRunner() override;
  void StopRunning() override;

 private:
  void Record(const std::string& name, const std::string& args = "");

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace testsupport
