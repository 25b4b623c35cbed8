#pragma once
// The input-method check window (window 1016, "InputCheckUI.xml"): while "输入法检测中..." shows,
// a worker applies config.ini's input-method rules; when no allowed input method could be made
// the default, the window warns and lets the candidate continue or go back to the desktop.
//
// Threads: the window lives on the GUI thread; the check runs on the window's worker, which
// reports only by posting WM_INPUT_CHECK_RESULT to the window. The delegate is called on the GUI
// thread.
#include <functional>

#include "common/WindowWorker.h"
#include "ui/CTavroExamSystemBaseUI.h"

namespace ui {

// Implemented by the coordinator, which outlives the window. GUI thread.
class CInputCheckUIDelegate {
 public:
  // true: go on with the exam (the check passed, or the candidate chose "继续考试");
  // false: the candidate chose "返回桌面".
  virtual void OnInputCheckFinished(bool continueExam) = 0;

 protected:
  ~CInputCheckUIDelegate() = default;
};

// The worker's notice to its own window: wParam 0 a default input method was set, 1 none was.
constexpr unsigned WM_INPUT_CHECK_RESULT = 0x659;

class CInputCheckUI : public CTavroExamSystemBaseUI {
 public:
  // check runs on the worker and returns whether a default input method was set; the default
  // is CInputMethodManage::Instance().RunInputCheck().
  explicit CInputCheckUI(CInputCheckUIDelegate* delegate, std::function<bool()> check = {});
  ~CInputCheckUI() override;

  // The coordinator's creation: centred, the coordinator as parent and notify window.
  kit::Handle Create(kit::Handle coordinator);

  std::intptr_t HandleMessage(kit::Message& msg) override;

 protected:
  void InitWindow() override;
  void OnClick(kit::NotifyMsg& msg) override;
  void OnFinalMessage(kit::Handle handle) override;

 private:
  CInputCheckUIDelegate* delegate_;
  std::function<bool()> check_;
  common::WindowWorker worker_;
};

}  // namespace ui
