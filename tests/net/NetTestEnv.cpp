/*
 * Starts the simulator and loads the client's settings from one temp folder, once per test binary,
 * when Env() is first called. NetSettingsScope loads a changed copy into the same Settings
 * singleton. Its destructor loads the installation's settings.ini again, a file the scope reads
 * but does not write.
 */
#include "NetTestEnv.h"

#include <stdlib.h>

#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"

namespace nettest {

NetEnv::NetEnv() {
  ::setenv("TAVRO_COMMON_APPDATA", AppDataDir().c_str(), 1);
  common::SetExeDirForTesting(dir.wpath());
  testsupport::SimFixture::Options options;
  options.installDir = dir.path();
  sim = std::make_unique<testsupport::SimFixture>(options);
  common::Settings::Instance().LoadFrom(dir.wpath() + L"settings.ini");
}

std::string NetEnv::AllLogs() const { return testsupport::ReadAllFiles(dir.path() + "log/"); }

NetSettingsScope::NetSettingsScope(const std::string& netLines) {
  std::string settings = testsupport::ReadFile(Env().InstallDir() + "settings.ini");
  size_t at = settings.find("[net]\n");
  if (at == std::string::npos) {
    settings += "\n[net]\n" + netLines + "\n";
  } else {
    // The 6 is the length of "[net]\n", so the new lines land right under the header, ahead of the
    // keys already there.
    settings.insert(at + 6, netLines + "\n");
  }
  testsupport::WriteFile(dir_.File("settings.ini"), settings);
  common::Settings::Instance().LoadFrom(dir_.wpath() + L"settings.ini");
}

NetSettingsScope::~NetSettingsScope() {
  common::Settings::Instance().LoadFrom(common::Utf8ToWide(Env().InstallDir() + "settings.ini"));
}

NetEnv& Env() {
  static NetEnv env;
  return env;
}

}  // namespace nettest
