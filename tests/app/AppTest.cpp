#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/os/Os.h"
#include "platform/os/SingleInstanceLock.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// A copy of the executable in its own folder, so its logs and files stay in the test's folder.
struct Installation {
  TempDir dir;
  std::string exe;
  Installation() {
    exe = dir.File("TavroWebExamSystem");
    fs::copy_file(testsupport::BinDir() + "TavroWebExamSystem", exe);
    fs::create_directories(dir.File("runtime"));
    fs::permissions(dir.File("runtime"), fs::perms::owner_all);
  }

  // Runs it with its own runtime and application-data folders. Returns the exit code; a program
  // still running after limit gets SIGTERM (terminated is set) and its exit code is returned;
  // -1 when it did not end even then.
  int Run(std::chrono::seconds limit = std::chrono::seconds(30), bool* terminated = nullptr) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("XDG_RUNTIME_DIR", dir.File("runtime").c_str(), 1);
      ::setenv("TAVRO_COMMON_APPDATA", dir.File("appdata").c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        if (terminated && !*terminated) {
          *terminated = true;
          ::kill(pid, SIGTERM);
          deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
          continue;
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  }

  std::string Logs() const {
    std::string all;
    if (!fs::exists(dir.File("log"))) return all;
    for (auto& e : fs::directory_iterator(dir.File("log"))) all += e.path().filename().string() + "\n" + testsupport::ReadFile(e.path());
    return all;
  }
};

}  // namespace

TEST(App, SecondInstanceExitsWithoutStarting) {
  Installation inst;
  // This process holds the single-instance lock, as a running first copy would.
  std::string saved = os::GetEnv("XDG_RUNTIME_DIR");
  ::setenv("XDG_RUNTIME_DIR", inst.dir.File("runtime").c_str(), 1);
  os::SingleInstanceLock first("TavroWebExamSystem.exe");
  ASSERT_EQ(first.Acquire(), os::SingleInstanceLock::Result::Acquired);
  if (saved.empty()) ::unsetenv("XDG_RUNTIME_DIR"); else ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);

  EXPECT_EQ(inst.Run(std::chrono::seconds(10)), 0);
  EXPECT_EQ(inst.Logs().find("InitInstance"), std::string::npos) << inst.Logs();
  // The debug switches are read (and created) before the instance check.
  EXPECT_TRUE(fs::exists(inst.dir.File("appdata/debug_level.ini")));
}

TEST(App, FirstInstanceWaitsForTheCandidateAndEndsCleanlyOnSigterm) {
  Installation inst;
  // Nobody answers the first window, so the program is still running when SIGTERM asks it to
  // end; it then leaves through its exit procedure.
  bool terminated = false;
  EXPECT_EQ(inst.Run(std::chrono::seconds(3), &terminated), 0);
  EXPECT_TRUE(terminated);
  EXPECT_NE(inst.Logs().find("fun:[CTavroWebExamSystemApp::InitInstance],err:[exit]"), std::string::npos) << inst.Logs();
  EXPECT_NE(inst.Logs().find("fun:[CTavroWebExamSystemApp::InitInstance],path:["), std::string::npos) << inst.Logs();
  std::string ini = testsupport::ReadFile(inst.dir.File("appdata/debug_level.ini"));
  EXPECT_NE(ini.find("[DEBUG_LEVEL]"), std::string::npos);
  EXPECT_NE(ini.find("easemob_level=0"), std::string::npos);
  EXPECT_NE(ini.find("output_level=0"), std::string::npos);
}
