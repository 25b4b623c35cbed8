#pragma once
// The environment check runner: the ten checks one after another on the controller's worker slot,
// each outcome reported to the delegate as it arrives.
//
//   Report(0, -1, 0, "")      item 0 starts
//   network, clock, conflicting software, client files, virtual machine, keyboard, virtual
//   camera, camera, monitors, remote desktop: Report(i, i + 1 or -1, status, hint) after each
//   OnCheckFinished(allPassed)
//
// Report calls the delegate only while the running flag is set, and returns it: the run ends at
// the first Report after StopRunning (no further step, no finish). StopRunning never waits.
//
// Threads: Start, StopRunning, Stop and SetDelegate on the owner's thread (the GUI thread in the
// program); the run and every delegate call on the worker. Set the delegate before Start; clear
// it only after Stop.
#include <atomic>
#include <memory>
#include <string>

#include "checks/CExamCheckControllerDelegate.h"
#include "checks/CheckProbes.h"
#include "common/WindowWorker.h"

namespace checks {

class CExamCheckController {
 public:
  explicit CExamCheckController(CheckProbes& probes);
  ~CExamCheckController();  // Stop
  CExamCheckController(const CExamCheckController&) = delete;
  CExamCheckController& operator=(const CExamCheckController&) = delete;

  void SetDelegate(CExamCheckControllerDelegate* delegate) { delegate_.store(delegate); }
  // Sets the running flag and starts a new run (a previous one is stopped first).
  void Start();
  // Clears the running flag: the run ends at its next report. Never blocks.
  void StopRunning();
  // StopRunning, then waits up to wait for the worker (a probe stuck in a system call is left to
  // end on its own; it never reports). True when no run is left.
  bool Stop(std::chrono::milliseconds wait = std::chrono::milliseconds(3000));
  bool Running() const { return running_.load(); }
  // Whether a run's thread is still under way.
  bool Busy() const { return worker_.Running(); }

 private:
  void Run(common::WindowWorker::Context& context, const std::atomic<bool>& cancel);
  bool Report(common::WindowWorker::Context& context, int finished, int next, int status, const std::wstring& hint);

  CheckProbes& probes_;
  std::atomic<CExamCheckControllerDelegate*> delegate_{nullptr};
  std::atomic<bool> running_{true};
  std::shared_ptr<std::atomic<bool>> cancel_;  // the current run's: set by StopRunning
  common::WindowWorker worker_;
};

}  // namespace checks
