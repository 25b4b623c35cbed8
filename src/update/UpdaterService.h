#pragma once
// What the coordinator asks of the version check and the updater hand-off (update::UpdateService).
// GUI thread only.
#include <string>

// Request record of WM_OPEN_WINDOW 1017 (the update window): the new version and its release notes.
struct UpdateWindowRecord {
  std::wstring version;
  std::wstring message;
};

class UpdaterService {
 public:
  virtual ~UpdaterService() = default;
  // Synchronous check: true with the new version and its release notes when a newer one exists.
  virtual bool CheckForUpdate(std::wstring* version, std::wstring* message) = 0;
  // Starts the updater with the update record; false when it could not be started.
  virtual bool StartUpdater() = 0;
};
