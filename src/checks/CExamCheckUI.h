#pragma once
// The environment check window (window 1019, "checkImage/ExamCheckUI.xml"): the ten items of the
// check, a progress bar that climbs on the item under way (10, 20, ... 80 every 100 ms, timers
// 2025 + index, never moving back) and jumps to 100 with a tick or a cross and the hint when the
// outcome arrives. All ten passed: the coordinator is told to proceed. Otherwise "重新启动"
// appears; it rebuilds the list and runs all ten again. "checkCloseBtn" abandons the run and
// leaves.
//
// GUI thread. Outcomes arrive as WM_EXAM_CHECK_PROGRESS (payload CheckProgressNotice) and
// WM_EXAM_CHECK_FINISHED (wParam 1 all passed), posted by the coordinator from the runner's
// reports.
#include <atomic>
#include <map>
#include <string>

#include "checks/CExamCheckUIDelegate.h"
#include "ui/CTavroExamSystemBaseUI.h"

namespace checks {

constexpr unsigned WM_EXAM_CHECK_PROGRESS = 0x1A2D;
constexpr unsigned WM_EXAM_CHECK_FINISHED = 0x1A2E;
constexpr unsigned kCheckTimerBase = 2025;  // timer of item i: 2025 + i, every 100 ms

struct CheckProgressNotice {
  int finishedIndex = 0;
  int nextIndex = -1;
  int status = 0;
  std::wstring hint;
};

class CExamCheckUI : public ui::CTavroExamSystemBaseUI {
 public:
  explicit CExamCheckUI(CExamCheckUIDelegate* delegate) : delegate_(delegate) {}

  // The coordinator's creation: centred, the coordinator as parent and notify window.
  kit::Handle Create(kit::Handle coordinator);

  std::intptr_t HandleMessage(kit::Message& msg) override;

 protected:
  void InitWindow() override;
  void Notify(kit::NotifyMsg& msg) override;
  void OnClick(kit::NotifyMsg& msg) override;
  std::intptr_t HandleCustomMessage(kit::Message& msg, bool& handled) override;

 private:
  void BuildList();
  void OnProgress(const CheckProgressNotice& notice);
  void StartAnimation(int index);
  void OnAnimationTimer(int index);
  void RaiseBar(int index, int value);

  CExamCheckUIDelegate* delegate_;
  std::map<int, kit::Control*> items_;
  std::atomic<int> counter_{0};
};

}  // namespace checks
