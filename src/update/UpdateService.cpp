/*
 * Passes the checker's answer to the coordinator and builds the offer window from a request's
 * record. The texts CheckForUpdate returns and the updater's argument both come from the record
 * the checker holds, so the check has to come before StartUpdater.
 */
#include "update/UpdateService.h"

#include "ui/WindowIds.h"
#include "update/CUpdateVersionUI.h"
#include "update/UpdaterLaunch.h"

namespace update {

bool UpdateService::CheckForUpdate(std::wstring* version, std::wstring* message) {
  // Without an update the caller's two texts keep their old values.
  if (!checker_.CheckForUpdate()) return false;
  const UpdateRecord record = checker_.GetUpdateRecord();
  *version = record.version;
  *message = record.message;
  return true;
}

bool UpdateService::StartUpdater() {
  const UpdateRecord record = checker_.GetUpdateRecord();
  return LaunchUpdater(record.name, record.version, record.downloadUrl);
}

void UpdateService::RegisterWindows(WindowFactory& factory) {
  // The maker captures this, so the service must live as long as the factory can call it.
  factory.Register(ui::IDW_UPDATE, [this](const WindowRequest& r) -> std::unique_ptr<kit::Window> {
    const auto* offer = r.message ? r.message->Get<UpdateWindowRecord>() : nullptr;
    auto* delegate = r.Delegate<CUpdateVersionUIDelegate>();
    if (!offer || !delegate) return nullptr;
    auto w = std::make_unique<CUpdateVersionUI>(delegate, offer->version, offer->message, checker_.InstalledVersion());
    if (!w->Create(r.parent)) return nullptr;
    return w;
  });
}

}  // namespace update
