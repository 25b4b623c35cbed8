// Files of the installation and of the machine that the program reads at start: the input-method
// lists of config.ini, a conf_ini server-address file and the debug switches file.
#include <clocale>
#include <cstdlib>
#include <string>

#include "FuzzScratch.h"
#include "FuzzTarget.h"
#include "common/DebugSwitches.h"
#include "common/Paths.h"
#include "common/ServerAddress.h"
#include "common/Strings.h"
#include "ui/ProtectedNameList.h"

namespace {

const fuzz::ScratchDir& Scratch() {
  static const fuzz::ScratchDir dir;
  return dir;
}

// Files without a byte-order mark that are not UTF-8 are read in the locale's encoding: the one
// of an installation in China.
void ChineseLocale() {
  static const bool set = std::setlocale(LC_ALL, "zh_CN.gbk") || std::setlocale(LC_ALL, "");
  (void)set;
}

}  // namespace

TAVRO_FUZZ_TARGET(input_method_lists) {
  ChineseLocale();
  const std::wstring path = common::Utf8ToWide(Scratch().Write("config.ini", input));
  for (const wchar_t* section : {L"USE_INPUT", L"DEFAULT_INPUT"}) {
    const std::vector<std::wstring> names = ui::ReadProtectedNameList(path, section);
    if (names.empty()) std::abort();  // never empty: the default name stands in
    for (const std::wstring& name : names)
      if (name.empty()) std::abort();
  }
}

TAVRO_FUZZ_TARGET(server_address) {
  ChineseLocale();
  static const bool exeDir = (common::SetExeDirForTesting(common::Utf8ToWide(Scratch().Path())), true);
  (void)exeDir;
  Scratch().Write("conf_ini/LoginURL.ini", input);
  const std::wstring strict = common::ReadServerAddress(L"LoginURL.ini", false);
  const std::wstring loose = common::ReadServerAddress(L"LoginURL.ini", true);
  if (!strict.empty() && strict != loose) std::abort();  // an address with a path is both
}

TAVRO_FUZZ_TARGET(debug_switches) {
  ChineseLocale();
  const std::wstring path = common::Utf8ToWide(Scratch().Write("debug_level.ini", input));
  common::ReadDebugSwitches(path);
}
