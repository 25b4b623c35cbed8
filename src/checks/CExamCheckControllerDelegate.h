#pragma once
// What the check runner tells its owner (the coordinator's check flow, or the exam-check tool).
// Called on the runner's worker thread; each call must be short (copy and post). The base
// implementations do nothing.
#include <string>

namespace checks {

class CExamCheckControllerDelegate {
 public:
  // Switch the keyboard hook on. Short like every report: the program posts the switch to its GUI
  // thread, and the keyboard probe's question, asked there after it, sees the result.
  virtual void LockShortcutKeys() {}
  // finishedIndex: the item whose outcome this is (0 with status 0 for the first notice of a run);
  // nextIndex: the item that starts now, -1 for none; status 0 under way, 1 passed, 2 failed.
  virtual void OnCheckProgress(int /*finishedIndex*/, int /*nextIndex*/, int /*status*/, const std::wstring& /*hint*/) {
  }
  // All ten steps ran (only while the run was not abandoned); allPassed: every status was 1.
  virtual void OnCheckFinished(bool /*allPassed*/) {}

 protected:
  ~CExamCheckControllerDelegate() = default;
};

}  // namespace checks
