#pragma once
// The environment check as the program and the exam-check tool run it: the check runner with
// this machine's probes (settings of the installation), the desktop used on the GUI thread.
// Construct, use and destroy on the GUI thread. It is the coordinator's CheckService.
#include <memory>

#include "checks/CExamCheckController.h"
#include "checks/CheckService.h"
#include "checks/GuiThreadInvoker.h"
#include "checks/SystemProbes.h"

namespace checks {

class EnvironmentCheck final : public CheckService {
 public:
  // desktop outlives this object.
  explicit EnvironmentCheck(desktop::Desktop& desktop, SystemProbesConfig config = SystemProbesConfig::FromSettings());
  ~EnvironmentCheck() override;

  CExamCheckController& controller() { return controller_; }
  GuiThreadInvoker& invoker() { return invoker_; }

  // [start] environment_check of the installation's settings (0 or 1, default 1).
  static bool EnabledInStartSequence();

  // CheckService.
  bool EnvironmentCheckEnabled() override { return EnabledInStartSequence(); }
  void SetRunnerDelegate(CExamCheckControllerDelegate* delegate) override { controller_.SetDelegate(delegate); }
  void StartRunner() override { controller_.Start(); }
  void StopRunning() override { controller_.StopRunning(); }
  void StopRunner() override { controller_.Stop(); }

 private:
  GuiThreadInvoker invoker_;
  SystemProbes probes_;
  CExamCheckController controller_;
};

}  // namespace checks
