#pragma once
// What the coordinator asks of the version check and the updater hand-off. GUI thread only.
#include <string>

class UpdaterService {
 public:
  virtual ~UpdaterService() = default;
  // Synchronous check: true with the new version and its release notes when a newer one exists.
  virtual bool CheckForUpdate(std::wstring* version, std::wstring* message) = 0;
  // Starts the updater with the update record; false when it could not be started.
  virtual bool StartUpdater() = 0;
};
