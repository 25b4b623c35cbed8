#include "platform/desktop/LockdownService.h"

#include "common/Log.h"
#include "common/Strings.h"

namespace desktop {

void LockdownService::ShowHideTaskBar(bool hide) {
  if (desktop_.ShowHideTaskBar(hide)) return;
  // The line the log readers know ("Shell_TrayWnd" is what they search for).
  common::WriteLog(L"errinfo.txt",
                   common::Utf8ToAnsi(common::FormatNarrow("fun:[%s],查找到的任务栏窗口Shell_TrayWnd为空\r\n",
                                                           "CTavroWebExamSystemDlg::gShowHideTaskBar")));
}

bool LockdownService::SessionCanBeLocked() {
  const DisplaySession session = desktop_.Session();
  if (!session.wayland) return true;
  common::WriteLog(L"hook.txt",
                   common::Utf8ToAnsi(common::FormatNarrow(
                       "fun:[LockdownService::SessionCanBeLocked],err:[Wayland会话无法锁定],evidence:[%s]\r\n",
                       session.evidence.c_str())));
  return false;
}

}  // namespace desktop
