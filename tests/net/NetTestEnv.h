#pragma once
// One simulated platform per test binary, started on first use, with the client's installation
// (settings.ini, conf_ini/, log/) and its common application-data folder in a temp folder. The
// transport and endpoint singletons read their settings once, so every test of a binary shares it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/SimFixture.h"
#include "support/TestSupport.h"

namespace nettest {

struct NetEnv {
  NetEnv();
  testsupport::TempDir dir;  // installation folder; appdata/ below it
  std::unique_ptr<testsupport::SimFixture> sim;
  std::string InstallDir() const { return dir.path(); }
  std::string AppDataDir() const { return dir.path() + "appdata/"; }
  // Every log file of the run, concatenated.
  std::string AllLogs() const;
};

NetEnv& Env();

// A test against the shared simulator: running, without faults or events of an earlier test, and
// without its own faults afterwards.
class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Env().sim->Running()) << Env().sim->Error();
    sim().ClearFaults();
    sim().ClearEvents();
  }
  void TearDown() override { sim().ClearFaults(); }
  testsupport::SimFixture& sim() { return *Env().sim; }
};

// While it lives, the settings are the installation's plus the given "key=value" lines in [net]
// (the transport reads its limits at every call).
class NetSettingsScope {
 public:
  explicit NetSettingsScope(const std::string& netLines);
  ~NetSettingsScope();
  NetSettingsScope(const NetSettingsScope&) = delete;
  NetSettingsScope& operator=(const NetSettingsScope&) = delete;

 private:
  testsupport::TempDir dir_;
};

}  // namespace nettest
