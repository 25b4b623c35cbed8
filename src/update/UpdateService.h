#pragma once
// The version check and the updater hand-off as the coordinator asks for them (UpdaterService),
// and the maker of the update offer window. GUI thread.
#include "ui/WindowFactory.h"
#include "update/UpdateChecker.h"
#include "update/UpdaterService.h"

namespace update {

class UpdateService final : public UpdaterService {
 public:
  // checker outlives this object and the factory it registers with.
  explicit UpdateService(UpdateChecker& checker) : checker_(checker) {}

  bool CheckForUpdate(std::wstring* version, std::wstring* message) override;
  bool StartUpdater() override;
  // The update window (1017, its request an UpdateWindowRecord).
  void RegisterWindows(WindowFactory& factory);

 private:
  UpdateChecker& checker_;
};

}  // namespace update
