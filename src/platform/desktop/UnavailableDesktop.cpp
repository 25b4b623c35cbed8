#include "platform/desktop/UnavailableDesktop.h"

#include "common/Log.h"
#include "common/Strings.h"

namespace desktop {

bool UnavailableDesktop::InstallKeyboardHook() {
  common::WriteLog(L"hook.txt", common::Utf8ToAnsi("fun:[desktop::KeyboardHook::Install],err:[无法连接X显示服务]\r\n"));
  return false;
}

}  // namespace desktop
