#pragma once
// What the coordinator asks of the environment check: whether it is part of the start sequence,
// and the check runner (checks::EnvironmentCheck: the CExamCheckController with the machine's
// probes).
namespace checks {
class CExamCheckControllerDelegate;
}

class CheckService {
 public:
  virtual ~CheckService() = default;
  // Any thread: [start] environment_check is 1 (the default): the check runs before the
  // input-method check.
  virtual bool EnvironmentCheckEnabled() = 0;
  // GUI thread: who hears the runner's reports (the check flow; null detaches it after a stop).
  virtual void SetRunnerDelegate(checks::CExamCheckControllerDelegate* delegate) = 0;
  // GUI thread: starts a run (a run under way is abandoned first).
  virtual void StartRunner() = 0;
  // GUI thread: clears the runner's running flag; the run ends at its next report. Never waits.
  virtual void StopRunning() = 0;
  // GUI thread, at shutdown: stops the runner and waits for it (a probe stuck in a system call is
  // left to end on its own; it reports nothing any more).
  virtual void StopRunner() = 0;
};
