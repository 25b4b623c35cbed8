/*
 * Runs the start-up file check on a worker while the window shows its initial layout, then either
 * reports a clean result to the delegate or turns itself into a list of faults. The worker hands
 * its findings over by a posted message, so the fault list member is touched on the GUI thread
 * only. With faults, the delegate hears nothing until the candidate presses the button.
 */
#include "checks/CFileCheckUI.h"

#include "common/Paths.h"
#include "ui/WindowIds.h"

namespace checks {

using namespace kit;

// An empty exeDir selects the program's own directory.
CFileCheckUI::CFileCheckUI(CFileCheckUIDelegate* delegate, std::wstring exeDir, std::vector<FileRule> rules)
    : delegate_(delegate),
      exeDir_(exeDir.empty() ? common::GetExeDir() : std::move(exeDir)),
      rules_(std::move(rules)) {}

// Also covers an object whose window was never created and so got no final message.
CFileCheckUI::~CFileCheckUI() { worker_.Stop(); }

Handle CFileCheckUI::Create(Handle coordinator) {
  return CreateCentered(ui::IDW_FILE_CHECK, L"FileCheckUI", L"FileCheckUI.xml", coordinator, L"");
}

void CFileCheckUI::InitWindow() {
  ApplyDPI();
  faults_.clear();
  Handle self = handle();
  // The lambda takes copies of the handle, directory and rules and not the object itself, so a
  // worker that outlasts the window reads none of its members.
  worker_.Start([self, dir = exeDir_, rules = rules_](common::WindowWorker::Context& worker) {
    bool cancelled = false;
    std::vector<FileFault> faults = RunStartupFileCheck(dir, rules, worker.StopFlag(), &cancelled);
    // A cancelled check has looked at part of the rules only, so its list is dropped and not
    // posted.
    if (cancelled) return;
    worker.Report([&] { PostMessage(self, WM_FILE_CHECK_RESULT, 0, 0, MakePayload(std::move(faults))); });
  });
}

int CFileCheckUI::RowCount() const {
  auto* list = Find<List>(L"errinfo_list");
  return list ? list->GetCount() : static_cast<int>(faults_.size());
}

void CFileCheckUI::ShowFaults() {
  // The window hides itself while it changes shape.
  SetKeepVisible(false);
  ShowWindow(false);
  if (Control* init = FindControl(L"init_vlayout")) init->SetVisible(false);
  if (Control* err = FindControl(L"err_vlayout")) err->SetVisible(true);
  if (Control* ok = FindControl(L"check_ok_btn")) ok->SetHandCursor(true);
  if (auto* list = Find<List>(L"errinfo_list")) {
    for (const FileFault& fault : faults_) {
      std::wstring error;
      Control* row = BuildLayout(L"FileCheckListCellUI.xml", &error);
      if (!row) continue;
      if (Control* name = row->FindControl(L"file_name_label")) name->SetText(fault.name);
      if (Control* reason = row->FindControl(L"errinfo_label")) reason->SetText(fault.reason);
      list->Add(row);
    }
  }
  // The size is set before centring, which depends on it, and the window is shown once both are
  // done.
  ResizeClient(800, 600);
  CenterWindow();
  ShowWindow(true);
  SetKeepVisible(true);
}

std::intptr_t CFileCheckUI::HandleMessage(Message& msg) {
  if (msg.id == WM_FILE_CHECK_RESULT) {
    if (auto* faults = msg.Get<std::vector<FileFault>>()) faults_ = std::move(*faults);
    if (faults_.empty()) {
      if (delegate_) delegate_->OnFileCheckFinished(RowCount());
    } else {
      ShowFaults();
    }
    return 0;
  }
  return CTavroExamSystemBaseUI::HandleMessage(msg);
}

void CFileCheckUI::OnClick(NotifyMsg& msg) {
  if (msg.sender && msg.sender->GetName() == L"check_ok_btn" && delegate_) {
    delegate_->OnFileCheckFinished(RowCount());
  }
}

void CFileCheckUI::OnFinalMessage(Handle handle) {
  worker_.Stop();  // sets the cancel flag; a worker stuck in the file system is orphaned
  CTavroExamSystemBaseUI::OnFinalMessage(handle);
}

}  // namespace checks
