/*
 * Loads a settings file with good and bad numbers, reads each through GetInt with a default and a
 * range, and then checks which keys were reported in the log. The program folder is redirected
 * first because the log is written below it.
 */
#include <gtest/gtest.h>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "support/TestSupport.h"

using namespace common;
using testsupport::TempDir;

// Every numeric setting has its range: out of range, not a number or too large for the type
// gives the default and a line in app.txt naming the key.
TEST(Settings, NumbersOutsideTheirRangeGiveTheDefault) {
  TempDir dir;
  SetExeDirForTesting(dir.wpath());
  testsupport::WriteFile(dir.File("settings.ini"),
                         "[im]\n"
                         "port=70000\n"
                         "login_timeout_ms=2147483647\n"
                         "ping_timeout_ms=-5\n"
                         "ping_interval_ms=12abc\n"
                         "reconnect_min_ms=99999999999999999999999\n"
                         "reconnect_max_ms = \"800\" \n"
                         "require_tls=0\n");
  Settings::Instance().LoadFrom(dir.wpath() + L"settings.ini");
  struct Case {
    const wchar_t* key;
    long fallback, min, max, expected;
    bool logged;
  };
  // The value 2147483647 fits the type but exceeds the limit of 600000, and 12abc is refused as a
  // whole, not read as 12. A quoted 800 is valid. A missing key gives its default without a log
  // line, since nothing was wrong.
  const Case cases[] = {
      {L"port", 5222, 1, 65535, 5222, true},
      {L"login_timeout_ms", 15000, 100, 600000, 15000, true},
      {L"ping_timeout_ms", 10000, 100, 600000, 10000, true},
      {L"ping_interval_ms", 30000, 100, 3600000, 30000, true},
      {L"reconnect_min_ms", 1000, 10, 600000, 1000, true},
      {L"reconnect_max_ms", 30000, 10, 3600000, 800, false},
      {L"require_tls", 1, 0, 1, 0, false},
      {L"missing", 7, 0, 10, 7, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Settings::Instance().GetInt(L"IM", c.key, c.fallback, c.min, c.max), c.expected) << WideToUtf8(c.key);
  }
  std::string log = testsupport::ReadFile(NativePath(LogFilePath(L"app.txt")));
  for (const auto& c : cases) {
    // The closing bracket ends the key, so a longer key with the same beginning cannot match.
    std::string needle = "key:[IM/" + WideToUtf8(c.key) + "]";
    EXPECT_EQ(log.find(needle) != std::string::npos, c.logged) << needle << "\n" << log;
  }
  Settings::Instance().LoadFrom(L"");
  SetExeDirForTesting(L"");
}
