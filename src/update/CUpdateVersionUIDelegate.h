#pragma once

namespace update {

// The update window's owner (the coordinator, which outlives the window). GUI thread.
class CUpdateVersionUIDelegate {
 public:
  // Slot 0: true "更新" (start the updater and end the program), false "取消" (go on).
  virtual void OnUpdateChoice(bool updateNow) = 0;

 protected:
  ~CUpdateVersionUIDelegate() = default;
};

}  // namespace update
