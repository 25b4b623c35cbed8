/*
 * Builds the installation a login test binary runs against, in dependency order: folders first,
 * then the optional IM server, the simulator, and last the accounts and settings. A failing step
 * leaves its reason in error and ends the constructor early, so sim can still be null while error
 * is set.
 */
#include "LoginTestEnv.h"

#include <stdlib.h>

#include "common/DebugSwitches.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "support/SimImAccounts.h"

namespace logintest {

LoginEnv::LoginEnv(bool withIm) {
  ::setenv("TAVRO_COMMON_APPDATA", (dir.path() + "appdata/").c_str(), 1);
  common::SetExeDirForTesting(dir.wpath());
  common::g_debugOutputEcho = false;
  testsupport::SimFixture::Options options;
  options.installDir = dir.path();
  if (withIm) {
    im = std::make_unique<testsupport::ProsodyFixture>();
    if (!im->Start(&error)) return;
    // Port, domain and CA file are read from the running server, so it has to start before the
    // simulator is configured.
    options.args = {"--config", "im.port=" + std::to_string(im->port()),
                    "--config", "im.domain=" + im->domain(),
                    "--config", "im.ca_file=" + im->caFile()};
  }
  sim = std::make_unique<testsupport::SimFixture>(options);
  if (!sim->Running()) {
    error = "simulator: " + sim->Error();
    return;
  }
  if (im && !testsupport::RegisterSimImAccounts(*sim, *im, &error)) return;
  common::Settings::Instance().LoadFrom(dir.wpath() + L"settings.ini");
}

std::string LoginEnv::Log(const wchar_t* name) const {
  return testsupport::ReadFile(common::NativePath(common::LogFilePath(name)));
}

std::string LoginEnv::AllLogs() const { return testsupport::ReadAllFiles(dir.path() + "log/"); }

LoginEnv& Env(bool withIm) {
  static LoginEnv env(withIm);
  return env;
}

}  // namespace logintest
