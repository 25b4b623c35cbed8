/*
 * Stands in for the coordinator's services: most methods append their name and arguments to one
 * journal through Record, then return at once, either with nothing or with an answer the test put
 * in a public field. No real work is started, so a Start or Open call leaves only its journal
 * entry. The two delegate setters keep the pointer they are given, which lets a test call back
 * into the code under test. The delegate setters, HasSeveralCameras, LockStateJson and
 * EnvironmentCheckEnabled leave no entry, so a comparison with the full journal must not expect
 * them.
 */
#include "support/FakeCoordinatorServices.h"

#include "common/Strings.h"

namespace testsupport {
namespace {
std::string U(const std::wstring& s) { return common::WideToUtf8(s); }
}  // namespace

// Without arguments the entry still gets its parentheses, e.g. "StopRunner()". Arguments are
// joined by plain commas and not escaped, so a comma inside a prompt text looks like a separator.
void FakeCoordinatorServices::Record(const std::string& name, const std::string& args) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(name + "(" + args + ")");
}

// The copy is made before the lock is released, so the caller can walk it while other threads go
// on recording.
std::vector<std::string> FakeCoordinatorServices::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

// Keeps journal order, whatever the order of names. A name given twice returns its calls twice.
std::vector<std::string> FakeCoordinatorServices::CallsOf(std::initializer_list<const char*> names) const {
  std::vector<std::string> out;
  // Works on the copy from Calls() and takes no lock here: mutex_ is not recursive, and holding it
  // around Calls() would deadlock.
  for (const std::string& call : Calls()) {
    // Cuts at the first "(", so parentheses in the arguments do no harm: "ShowPrompt(a(b),1)"
    // gives "ShowPrompt". The whole name must match, which keeps StopRunner and StopRunning apart.
    std::string name = call.substr(0, call.find('('));
    for (const char* n : names)
      if (name == n) out.push_back(call);
  }
  return out;
}

// Empties the journal only; the answers and the stored delegates stay as they are.
void FakeCoordinatorServices::ClearCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
}

void FakeCoordinatorServices::ShowHideTaskBar(bool hide) { Record("ShowHideTaskBar", hide ? "1" : "0"); }
void FakeCoordinatorServices::WatchTaskManager() { Record("WatchTaskManager"); }
bool FakeCoordinatorServices::SessionCanBeLocked() {
  Record("SessionCanBeLocked");
  return sessionLockable;
}
void FakeCoordinatorServices::InitInputMethods() { Record("InitInputMethods"); }
void FakeCoordinatorServices::RestoreInputMethods() { Record("RestoreInputMethods"); }

// Writes just one of the outputs: *error on failure, *unit on success. The other keeps what the
// caller had in it.
bool FakeCoordinatorServices::LoadUnitData(UnitData* unit, std::wstring* error) {
  Record("LoadUnitData");
  if (!unitLoads) {
    *error = unitError;
    return false;
  }
  *unit = unitData;
  return true;
}

// Both outputs stay untouched when there is no newer version.
bool FakeCoordinatorServices::CheckForUpdate(std::wstring* version, std::wstring* message) {
  Record("CheckForUpdate");
  if (!newerVersion) return false;
  *version = newVersion;
  *message = releaseNotes;
  return true;
}

bool FakeCoordinatorServices::StartUpdater() {
  Record("StartUpdater");
  return updaterStarts;
}

// Answers immediately with promptAnswer, the same for every prompt whatever its text or type.
int FakeCoordinatorServices::ShowPrompt(const std::wstring& text, int type) {
  Record("ShowPrompt", U(text) + "," + std::to_string(type));
  return promptAnswer;
}

void FakeCoordinatorServices::ShowMessageBox(const std::wstring& text, const std::wstring& caption) {
  Record("ShowMessageBox", U(text) + "," + U(caption));
}

bool FakeCoordinatorServices::RequestUnitLoginUrl(const std::wstring& unitId) {
  Record("RequestUnitLoginUrl", U(unitId));
  return loginAvailable;
}

void FakeCoordinatorServices::StopLoginWorkers() { Record("StopLoginWorkers"); }
int FakeCoordinatorServices::FaceMonitorInterval() {
  Record("FaceMonitorInterval");
  return faceMonitorInterval;
}
int FakeCoordinatorServices::AutoCaptureInterval() {
  Record("AutoCaptureInterval");
  return autoCaptureInterval;
}
void FakeCoordinatorServices::StartFaceCollection(int userId) { Record("StartFaceCollection", std::to_string(userId)); }
void FakeCoordinatorServices::SetScanAnimationEnded() { Record("SetScanAnimationEnded"); }
void FakeCoordinatorServices::CaptureByCommand(const std::string& captureConfig, int userId) {
  Record("CaptureByCommand", captureConfig + "," + std::to_string(userId));
}
void FakeCoordinatorServices::StopFaceWorkers() { Record("StopFaceWorkers"); }
FaceSchedule FakeCoordinatorServices::ParseFaceMonitor(const std::string& config) {
  Record("ParseFaceMonitor", config);
  return faceMonitorSchedule;
}
FaceSchedule FakeCoordinatorServices::ParseScreenCaptureByAutomatic(const std::string& config) {
  Record("ParseScreenCaptureByAutomatic", config);
  return autoCaptureSchedule;
}
bool FakeCoordinatorServices::ParseScreenCuttingData(const std::string& config) {
  Record("ParseScreenCuttingData", config);
  return screenCuttingOpen;
}
// The answer is atomic, so a test may change it while another thread polls.
int FakeCoordinatorServices::CameraState() {
  Record("CameraState");
  return cameraState.load();
}
void FakeCoordinatorServices::StopFaceMonitoring() { Record("StopFaceMonitoring"); }
void FakeCoordinatorServices::SetFaceControllerDelegate(face::CFaceDetectionControllerDelegate* delegate) {
  faceDelegate = delegate;
}
void FakeCoordinatorServices::CheckCameras() { Record("CheckCameras"); }
void FakeCoordinatorServices::ListCameras() { Record("ListCameras"); }
void FakeCoordinatorServices::OpenCamera() { Record("OpenCamera"); }
void FakeCoordinatorServices::OpenCameraAt(int index) { Record("OpenCameraAt", std::to_string(index)); }
void FakeCoordinatorServices::UploadFaceCollection(int userId) {
  Record("UploadFaceCollection", std::to_string(userId));
}
void FakeCoordinatorServices::StartMonitorPreview(int userId) { Record("StartMonitorPreview", std::to_string(userId)); }
void FakeCoordinatorServices::StartFaceMonitor(int userId) { Record("StartFaceMonitor", std::to_string(userId)); }
void FakeCoordinatorServices::StartAutoScreenCapture(int userId) {
  Record("StartAutoScreenCapture", std::to_string(userId));
}
// Code 5 yields an empty string even when collectionResult is set; every other code yields that
// field.
std::string FakeCoordinatorServices::CollectionResultJson(int code) {
  Record("CollectionResultJson", std::to_string(code));
  return code == 5 ? "" : collectionResult;
}
bool FakeCoordinatorServices::HasSeveralCameras() { return severalCameras.load(); }
// Returns a bare word instead of JSON, enough to tell which state was asked for.
std::string FakeCoordinatorServices::LockStateJson(bool lock) { return lock ? "lock" : "unlock"; }
bool FakeCoordinatorServices::FaceCheckDone() {
  Record("FaceCheckDone");
  return faceCheckDone.load();
}
void FakeCoordinatorServices::StopRunner() { Record("StopRunner"); }
bool FakeCoordinatorServices::EnvironmentCheckEnabled() { return environmentCheck; }
void FakeCoordinatorServices::SetRunnerDelegate(checks::CExamCheckControllerDelegate* delegate) {
  runnerDelegate = delegate;
}
void FakeCoordinatorServices::StartRunner() { Record("StartRunner"); }
void FakeCoordinatorServices::StopRunning() { Record("StopRunning"); }

}  // namespace testsupport
