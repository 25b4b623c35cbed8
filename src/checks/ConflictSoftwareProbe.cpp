/*
 * Parses an installed list of programs and reports those that are running now. The file's bytes
 * become pairs of display name and path, which are then matched against the processes listed from
 * procRoot. A null inventory stands for an unopened file as well as a missing section, and travels
 * on to the judging step, which turns it into a failed verdict.
 */
#include "checks/ConflictSoftwareProbe.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/IniFile.h"
#include "common/Paths.h"
#include "common/Strings.h"

namespace checks {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kSection[] = L"conflict_software";

std::wstring Trim(const std::wstring& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::iswspace(s[b])) ++b;
  while (e > b && std::iswspace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

}  // namespace

std::optional<std::vector<ConflictProduct>> ParseConflictInventory(const std::string& bytes) {
  std::wistringstream text(common::IniFile::DecodeText(bytes));
  std::vector<ConflictProduct> products;
  bool sectionSeen = false, inSection = false;
  std::wstring line;
  while (std::getline(text, line)) {
    const std::wstring t = Trim(line);
    if (t.empty() || t[0] == L';' || t[0] == L'#') continue;
    if (t.front() == L'[' && t.back() == L']') {
      // Only the file's side is lowered, so kSection must stay in lower case. "[ Conflict_Software
      // ]" matches; any other header ends the section, and a later repeat of it adds to the same
      // list.
      inSection = Lower(Trim(t.substr(1, t.size() - 2))) == kSection;
      sectionSeen = sectionSeen || inSection;
      continue;
    }
    if (!inSection) continue;
    // The first "=" separates, so a path may itself contain one.
    const size_t eq = t.find(L'=');
    if (eq == std::wstring::npos) continue;
    ConflictProduct p;
    p.displayName = Trim(t.substr(0, eq));
    p.executablePath = common::WideToUtf8(common::IniFile::CleanValue(t.substr(eq + 1)));
    if (p.displayName.empty() || p.executablePath.empty()) continue;
    products.push_back(std::move(p));
  }
  // A section without usable lines gives an empty list, not nullopt, and so leads to a pass.
  if (!sectionSeen) return std::nullopt;
  return products;
}

ProbeVerdict JudgeConflictingSoftware(const std::optional<std::vector<ConflictProduct>>& inventory,
                                      const std::vector<RunningProcess>& processes) {
  if (!inventory) return {kCheckFailed, L"检测异常"};
  std::vector<std::wstring> running;
  for (const ConflictProduct& product : *inventory) {
    std::error_code ec;
    const fs::path exe = fs::path(product.executablePath);
    // With the error code overload a path that cannot be examined is skipped instead of throwing.
    if (!fs::is_regular_file(exe, ec)) continue;
    const std::string fileName = exe.filename().string();
    const bool found =
        std::any_of(processes.begin(), processes.end(), [&](const RunningProcess& p) { return p.RunsFile(fileName); });
    // Entries for different executables may share a display name; the search keeps it single and
    // in inventory order.
    if (found && std::find(running.begin(), running.end(), product.displayName) == running.end())
      running.push_back(product.displayName);
  }
  if (running.empty()) return {kCheckPassed, L"未检测到冲突软件运行"};
  std::wstring list;
  for (const std::wstring& name : running) list += (list.empty() ? L"" : L"、") + name;
  return {kCheckFailed, L"检测到正在运行" + list + L",请退出后重试"};
}

ProbeVerdict ConflictingSoftwareProbe(const std::wstring& inventoryPath, const std::string& procRoot) {
  std::ifstream in(common::NativePath(inventoryPath), std::ios::binary);
  std::optional<std::vector<ConflictProduct>> inventory;
  if (in) {
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in.bad()) inventory = ParseConflictInventory(bytes.str());
  }
  return JudgeConflictingSoftware(inventory, ListRunningProcesses(procRoot));
}

}  // namespace checks
