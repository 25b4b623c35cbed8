#pragma once
// One installation per login test binary: a temp folder as the executable's folder (settings.ini,
// conf_ini/, log/, Temp/, temp/), its common application-data folder, the simulated platform, and
// optionally a prosody server that knows the IM accounts of the simulator's users. The transport,
// endpoint and IM singletons read their settings once, so the tests of a binary share it.
#include <memory>
#include <string>

#include "support/ProsodyFixture.h"
#include "support/SimFixture.h"
#include "support/TestSupport.h"

namespace logintest {

struct LoginEnv {
  explicit LoginEnv(bool withIm);
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::ProsodyFixture> im;
  std::unique_ptr<testsupport::SimFixture> sim;
  std::string error;  // set-up failure, empty when everything runs

  std::string InstallDir() const { return dir.path(); }
  std::wstring InstallDirW() const { return dir.wpath(); }
  // Today's log file of that module, "" when none.
  std::string Log(const wchar_t* name) const;
  // Every log file of the run, concatenated.
  std::string AllLogs() const;
};

// The process-wide environment (made on first use); with prosody when withIm is true the first time.
LoginEnv& Env(bool withIm = false);

}  // namespace logintest
