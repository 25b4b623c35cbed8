#pragma once
// The environment check as the program and the exam-check tool run it: the check runner with
// this machine's probes (settings of the installation), the desktop used on the GUI thread.
// Construct, use and destroy on the GUI thread.
#include <memory>

#include "checks/CExamCheckController.h"
#include "checks/GuiThreadInvoker.h"
#include "checks/SystemProbes.h"

namespace checks {

class EnvironmentCheck {
 public:
  // desktop outlives this object.
  explicit EnvironmentCheck(desktop::Desktop& desktop, SystemProbesConfig config = SystemProbesConfig::FromSettings());
  ~EnvironmentCheck();

  CExamCheckController& controller() { return controller_; }
  GuiThreadInvoker& invoker() { return invoker_; }

  // [start] environment_check of the installation's settings (0 or 1, default 1).
  static bool EnabledInStartSequence();

 private:
  GuiThreadInvoker invoker_;
  SystemProbes probes_;
  CExamCheckController controller_;
};

}  // namespace checks
