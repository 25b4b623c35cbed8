#pragma once
// The start-up file check window (window 1003, "FileCheckUI.xml"): "正在初始化..." while a worker
// checks the start-up rules; a clean installation is reported at once, otherwise the window grows
// to 800×600 and lists every bad file with its reason until the candidate presses "确定".
// It lives in checks/ beside the rules it runs.
//
// Threads: the window lives on the GUI thread; the check runs on the window's worker, which only
// reads the installation and hands its findings over with WM_FILE_CHECK_RESULT. Closing the window
// sets the cancel flag: the worker stops before its next rule and posts nothing. The delegate is
// called on the GUI thread.
#include <string>
#include <vector>

#include "checks/FileCheck.h"
#include "common/WindowWorker.h"
#include "ui/CTavroExamSystemBaseUI.h"

namespace checks {

// Implemented by the coordinator, which outlives the window. GUI thread.
class CFileCheckUIDelegate {
 public:
  // The number of bad files (rows of the fault list); 0 lets the exam start.
  virtual void OnFileCheckFinished(int faultCount) = 0;

 protected:
  ~CFileCheckUIDelegate() = default;
};

// The worker's completion notice to its own window; payload std::vector<FileFault>.
constexpr unsigned WM_FILE_CHECK_RESULT = 1625;

class CFileCheckUI : public ui::CTavroExamSystemBaseUI {
 public:
  // exeDir and rules: the installation and the rule list (defaults: GetExeDir(), the start-up rules).
  explicit CFileCheckUI(CFileCheckUIDelegate* delegate, std::wstring exeDir = std::wstring(),
                        std::vector<FileRule> rules = StartupFileRules());
  ~CFileCheckUI() override;

  // The coordinator's creation: centred, the coordinator as parent and notify window.
  kit::Handle Create(kit::Handle coordinator);

  const std::vector<FileFault>& faults() const { return faults_; }
  std::intptr_t HandleMessage(kit::Message& msg) override;

 protected:
  void InitWindow() override;
  void OnClick(kit::NotifyMsg& msg) override;
  void OnFinalMessage(kit::Handle handle) override;

 private:
  void ShowFaults();
  int RowCount() const;

  CFileCheckUIDelegate* delegate_;
  std::wstring exeDir_;
  std::vector<FileRule> rules_;
  std::vector<FileFault> faults_;
  common::WindowWorker worker_;
};

}  // namespace checks
