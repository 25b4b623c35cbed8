#pragma once
// The update offer (window 1017, "VersionUpdate.xml"): the installed and the announced version
// in the two labels' layout texts (each used as a format for its "%s"), the release notes in a
// read-only box that takes no press, and the buttons "取消" and "更新", each of which reports
// the choice and closes the window. GUI thread.
#include <string>

#include "ui/CTavroExamSystemBaseUI.h"
#include "update/CUpdateVersionUIDelegate.h"

namespace update {

class CUpdateVersionUI : public ui::CTavroExamSystemBaseUI {
 public:
  // installedVersion: what hint_label shows (the program's file version).
  CUpdateVersionUI(CUpdateVersionUIDelegate* delegate, std::wstring newVersion, std::wstring releaseNotes,
                   std::wstring installedVersion);

  // The coordinator's creation: centred, the coordinator as parent and notify window.
  kit::Handle Create(kit::Handle coordinator);

 protected:
  void InitWindow() override;
  void OnClick(kit::NotifyMsg& msg) override;

 private:
  CUpdateVersionUIDelegate* delegate_;
  std::wstring newVersion_;
  std::wstring releaseNotes_;
  std::wstring installedVersion_;
};

}  // namespace update
