#pragma once
// The conflicting-software probe: programs that must not run during an exam (remote control,
// screen sharing, screen recording). Blocking; the runner's worker thread.
//
// The list comes with the installation: conflict_software.ini beside the program, section
// [conflict_software], one line per program "display name=executable path", in check order:
//
//   [conflict_software]
//   AnyDesk=/usr/bin/anydesk
//   TeamViewer=/opt/teamviewer/tv_bin/TeamViewer
//
// A program counts when its executable exists as a file and a running process runs a file of
// exactly that name (case-sensitive). The hint names every such program once, joined by "、".
// A missing or unreadable list, or one without the section, is status 2 "检测异常".
#include <optional>
#include <string>
#include <vector>

#include "checks/ProbeVerdict.h"
#include "checks/RunningProcesses.h"

namespace checks {

struct ConflictProduct {
  std::wstring displayName;
  std::string executablePath;  // UTF-8
  bool operator==(const ConflictProduct&) const = default;
};

// The inventory file's bytes (any encoding the INI files may have); nullopt without the section.
std::optional<std::vector<ConflictProduct>> ParseConflictInventory(const std::string& bytes);

// The verdict for an inventory (nullopt: unreadable) against the running processes.
ProbeVerdict JudgeConflictingSoftware(const std::optional<std::vector<ConflictProduct>>& inventory,
                                      const std::vector<RunningProcess>& processes);

// inventoryPath: conflict_software.ini of the installation.
ProbeVerdict ConflictingSoftwareProbe(const std::wstring& inventoryPath, const std::string& procRoot = "/proc");

}  // namespace checks
