/*
 * Runs the environment check as a chain of steps on a worker thread. The owner's thread starts and
 * stops runs, and the worker asks the probes in item order and hands each verdict to the delegate.
 * Two flags link the threads: the running flag gates the reports, and a cancel flag made for each
 * run tells long probes to give up. A failed item does not end the chain; only a stop does.
 */
#include "checks/CExamCheckController.h"

#include "checks/CheckItems.h"

namespace checks {

CExamCheckController::CExamCheckController(CheckProbes& probes) : probes_(probes) {}

CExamCheckController::~CExamCheckController() { Stop(); }

void CExamCheckController::Start() {
  // The old run keeps its own flag, which stays true, because the lambda below holds a shared
  // pointer to it. Reusing one flag would set a run that is still winding down going again.
  if (cancel_) cancel_->store(true);
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  cancel_ = cancel;
  running_.store(true);
  worker_.Start([this, cancel](common::WindowWorker::Context& context) { Run(context, *cancel); });
}

void CExamCheckController::StopRunning() {
  running_.store(false);
  if (auto cancel = cancel_) cancel->store(true);
}

bool CExamCheckController::Stop(std::chrono::milliseconds wait) {
  StopRunning();
  return worker_.Stop(wait);
}

bool CExamCheckController::Report(common::WindowWorker::Context& context, int finished, int next, int status,
                                  const std::wstring& hint) {
  // Checked again after the delegate call, since a stop can arrive while that call is under way. A
  // null delegate skips the call but does not end the run.
  if (!running_.load()) return false;
  CExamCheckControllerDelegate* delegate = delegate_.load();
  if (delegate) context.Report([&] { delegate->OnCheckProgress(finished, next, status, hint); });
  return running_.load() && !context.StopRequested();
}

void CExamCheckController::Run(common::WindowWorker::Context& context, const std::atomic<bool>& cancel) {
  const auto& items = CheckItems();
  bool allPassed = true;
  auto outcome = [&](int index, bool passed) {
    return ProbeVerdict{passed ? kCheckPassed : kCheckFailed,
                        passed ? items[index].passedHint : items[index].failedHint};
  };
  // Records the verdict, then names the item that follows: after item 3 comes 4, after item 9
  // comes -1. False means that the caller must return at once.
  auto step = [&](int index, const ProbeVerdict& v) {
    allPassed = allPassed && v.status == kCheckPassed;
    return Report(context, index, index + 1 < kCheckItemCount ? index + 1 : -1, v.status, v.hint);
  };

  if (!Report(context, kNetworkItem, -1, kCheckUnderWay, std::wstring())) return;

  const bool network = probes_.NetworkAvailable(cancel);
  if (!step(kNetworkItem, outcome(kNetworkItem, network))) return;

  // Without network the clock cannot be asked: it fails with its own hint and sends nothing.
  ProbeVerdict clock =
      network ? outcome(kClockItem, probes_.ClockInSync(cancel)) : ProbeVerdict{kCheckFailed, kClockWithoutNetworkHint};
  if (!step(kClockItem, clock)) return;

  if (!step(kConflictItem, probes_.ConflictingSoftware())) return;
  if (!step(kClientFilesItem, probes_.ClientFiles())) return;
  // This probe answers true for the bad finding, so its answer is negated to give passed.
  if (!step(kVirtualMachineItem, outcome(kVirtualMachineItem, !probes_.VirtualMachine()))) return;

  if (CExamCheckControllerDelegate* delegate = delegate_.load()) {
    if (running_.load()) context.Report([&] { delegate->LockShortcutKeys(); });
  }
  if (!step(kKeyboardItem, outcome(kKeyboardItem, probes_.KeyboardLockHolds(cancel)))) return;

  // Must come before both camera steps, which read copies of what this call rebuilds.
  probes_.RefreshCameras();
  if (!step(kVirtualCameraItem, outcome(kVirtualCameraItem, probes_.VirtualCameras().empty()))) return;

  // Real cameras in index order; the first that opens is enough.
  bool cameraOpens = false;
  for (const auto& [index, name] : probes_.Cameras()) {
    if (cancel.load()) break;
    if (probes_.CanOpenCamera(index, cancel)) {
      cameraOpens = true;
      break;
    }
  }
  if (!step(kCameraItem, outcome(kCameraItem, cameraOpens))) return;

  // Asked once and used for two items: with two monitors both fail, and RemoteSession is not
  // called.
  const bool severalMonitors = probes_.MultipleMonitors(cancel);
  if (!step(kMonitorItem, outcome(kMonitorItem, !severalMonitors))) return;
  // A second monitor is where a helper's view would go; a remote session is remote control itself.
  if (!step(kRemoteDesktopItem, outcome(kRemoteDesktopItem, !severalMonitors && !probes_.RemoteSession()))) return;

  CExamCheckControllerDelegate* delegate = delegate_.load();
  if (running_.load() && delegate) context.Report([&] { delegate->OnCheckFinished(allPassed); });
}

}  // namespace checks
