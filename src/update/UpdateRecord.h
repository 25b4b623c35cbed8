#pragma once
// The package description the application-information service announces for this client. All
// twelve members of the answer's "apkInfo" are kept; the program uses the version and release
// notes (update window) and the name, version and download address (the updater's argument).
#include <cstdint>
#include <string>

namespace update {

struct UpdateRecord {
  int32_t isForcedTooltip = -1;  // "isForcedTooltip"
  std::wstring showedVersion;    // "showedversion"
  int32_t needTooltip = -1;      // "needTooltip"
  std::wstring downloadUrl;      // "downloadurl"
  std::wstring name;             // "name"
  std::wstring tooltipUrl;       // "tooltipUrl"
  int32_t isForcedUpdate = -1;   // "isForcedUpdate"
  std::wstring apkId;            // "apkId"
  std::wstring message;          // "message": the release notes
  std::wstring type;             // "type"
  int32_t downNum = -1;          // "downNum"
  std::wstring version;          // "version"

  bool operator==(const UpdateRecord&) const = default;
};

}  // namespace update
