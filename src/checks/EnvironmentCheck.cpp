/*
 * Ties the probes to the controller that runs them, and reads the setting that enables the check.
 */
#include "checks/EnvironmentCheck.h"

#include "common/Settings.h"

namespace checks {

EnvironmentCheck::EnvironmentCheck(desktop::Desktop& desktop, SystemProbesConfig config)
    : probes_(std::move(config), desktop, invoker_), controller_(probes_) {}

// Stops the controller while the probes and the invoker still exist.
EnvironmentCheck::~EnvironmentCheck() { controller_.Stop(); }

bool EnvironmentCheck::EnabledInStartSequence() {
  return common::Settings::Instance().GetInt(L"start", L"environment_check", 1, 0, 1) == 1;
}

}  // namespace checks
