#pragma once
// What the environment check window tells the coordinator. GUI thread.
namespace checks {

class CExamCheckUIDelegate {
 public:
  // The window is done: proceed (all ten passed) or leave (closed by the candidate).
  virtual void OnExamCheckClosed(bool proceed) = 0;
  // true: start a run of the check runner; false: abandon the run under way (never waits).
  virtual void StartExamCheck(bool start) = 0;

 protected:
  ~CExamCheckUIDelegate() = default;
};

}  // namespace checks
