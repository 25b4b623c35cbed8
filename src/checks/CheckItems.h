#pragma once
// The ten items of the environment check, in check order: the index is used in every progress
// notice and in the check window's timer ids (2025 + index).
#include <array>
#include <string>

namespace checks {

struct CheckItem {
  const wchar_t* name;
  const wchar_t* icon;  // skin picture
  const wchar_t* passedHint;
  const wchar_t* failedHint;  // the usual failure; some steps have others (CExamCheckController)
};

constexpr int kCheckItemCount = 10;

enum CheckIndex : int {
  kNetworkItem = 0,
  kClockItem = 1,
  kConflictItem = 2,
  kClientFilesItem = 3,
  kVirtualMachineItem = 4,
  kKeyboardItem = 5,
  kVirtualCameraItem = 6,
  kCameraItem = 7,
  kMonitorItem = 8,
  kRemoteDesktopItem = 9,
};

const std::array<CheckItem, kCheckItemCount>& CheckItems();

// The clock item's hint when the network item failed (the clock is then not asked).
constexpr const wchar_t* kClockWithoutNetworkHint = L"无网络环境,无法检测时间,请检查网络后重试";

}  // namespace checks
