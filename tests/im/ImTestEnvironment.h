#pragma once
// One process-wide set-up for the IM tests: a temporary installation (executable folder, common
// application-data folder, settings.ini with an [im] section pointing at a prosody on loopback)
// made before the IM client manager is first used, plus the accounts the tests log in with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "common/DebugSwitches.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "im/CEMClientManage.h"
#include "im/CEasemobControllerDelegate.h"
#include "support/ProsodyFixture.h"
#include "support/TestSupport.h"
#include "tools/platform-sim/Proctor.h"
#include "ui/AppAlertRecord.h"

namespace imtest {

inline constexpr const char* kCandidate = "cand";
inline constexpr const char* kCandidatePassword = "cand-secret";

class ImEnvironment : public ::testing::Environment {
 public:
  static ImEnvironment* instance;

  void SetUp() override {
    instance = this;
    appData = root.path() + "appdata/";
    exeDir = root.path() + "exe/";
    common::MakeDirs(common::Utf8ToWide(exeDir));
    ::setenv("TAVRO_COMMON_APPDATA", appData.c_str(), 1);
    common::SetExeDirForTesting(common::Utf8ToWide(exeDir));
    common::g_imVerboseLog = false;
    common::g_debugOutputEcho = false;
    ASSERT_TRUE(server.RegisterUser(kCandidate, kCandidatePassword));
    ASSERT_TRUE(server.RegisterUser("proctor", "proctor-secret"));
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    WriteSettings(server.domain());
  }

  // The client goes before the server and before the process's static clean-up, as the program does.
  void TearDown() override {
    im::CEMClientManage::Shutdown();
    server.Stop();
  }

  // settings.ini of the test installation with the given IM domain.
  void WriteSettings(const std::string& domain) {
    std::string ini =
        "[im]\n"
        "domain = " +
        domain +
        "\n"
        "host = 127.0.0.1\n"
        "port = " +
        std::to_string(server.port()) +
        "\n"
        "ca_file = " +
        server.caFile() +
        "\n"
        "login_timeout_ms = 10000\n"
        "ping_interval_ms = 400\n"
        "ping_timeout_ms = 2000\n"
        "reconnect_min_ms = 200\n"
        "reconnect_max_ms = 800\n";
    testsupport::WriteFile(exeDir + "settings.ini", ini);
    common::Settings::Instance().LoadFrom(common::Utf8ToWide(exeDir + "settings.ini"));
  }

  sim::ProctorOptions Proctor() const {
    sim::ProctorOptions o;
    o.port = server.port();
    o.domain = server.domain();
    o.user = "proctor";
    o.password = "proctor-secret";
    o.caFile = server.caFile();
    return o;
  }

  static std::string LogText(const wchar_t* name) {
    return testsupport::ReadFile(common::NativePath(common::LogFilePath(name)));
  }
  static void ClearLog(const wchar_t* name) { std::remove(common::NativePath(common::LogFilePath(name)).c_str()); }

  testsupport::TempDir root;
  std::string appData;
  std::string exeDir;
  testsupport::ProsodyFixture server;
};

inline ImEnvironment* ImEnvironment::instance = nullptr;

// Records what the controller hands on.
class RecordingDelegate : public im::CEasemobControllerDelegate {
 public:
  void OnCaptureCommand(std::string config) override {
    std::lock_guard<std::mutex> lock(mutex_);
    captures_.push_back(std::move(config));
  }
  void OnAlertMessage(ui::AppAlertRecord alert) override {
    std::lock_guard<std::mutex> lock(mutex_);
    alerts_.push_back(std::move(alert));
  }
  std::vector<std::string> Captures() {
    std::lock_guard<std::mutex> lock(mutex_);
    return captures_;
  }
  std::vector<ui::AppAlertRecord> Alerts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return alerts_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> captures_;
  std::vector<ui::AppAlertRecord> alerts_;
};

}  // namespace imtest
