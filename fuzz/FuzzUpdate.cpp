// The version service's answer and the version comparison it feeds.
#include <string>

#include "FuzzTarget.h"
#include "update/VersionInfo.h"

TAVRO_FUZZ_TARGET(version_info) {
  update::UpdateRecord record;
  std::wstring error;
  if (update::ParseVersionInfo(input, record, error)) {
    update::CompareVersions(record.version, L"4.0.0.24651");
    update::CompareVersions(L"4.0.0.24651", record.version);
    update::CompareVersions(record.version, record.showedVersion);
  }
}
