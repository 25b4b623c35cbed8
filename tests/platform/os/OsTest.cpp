#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/os/DynamicLibrary.h"
#include "platform/os/Os.h"
#include "platform/os/SingleInstanceLock.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

TEST(Os, ModulePathAndEnvironment) {
  EXPECT_EQ(os::ModulePath(), testsupport::BinDir() + "test_platform_os");
  EXPECT_TRUE(os::SetEnv("TAVRO_OS_TEST", "值 1"));
  EXPECT_EQ(os::GetEnv("TAVRO_OS_TEST"), "值 1");
  EXPECT_EQ(os::GetEnv("TAVRO_OS_TEST_UNSET_VARIABLE"), "");
}

TEST(Os, SpawnPassesArgumentsWithoutAShell) {
  TempDir dir;
  std::string out = dir.File("out.txt");
  // A shell would expand $HOME and run the second command; an argument vector passes them as text.
  std::string err;
  int pid = os::Spawn("/usr/bin/touch", {"touch", out + "; echo $HOME"}, &err);
  ASSERT_GT(pid, 0) << err;
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(testsupport::ReadFile(out + "; echo $HOME"), "");
  EXPECT_EQ(::access((out + "; echo $HOME").c_str(), F_OK), 0);
  EXPECT_EQ(::access(out.c_str(), F_OK), -1);
  EXPECT_EQ(os::Spawn("/nonexistent/program", {}, &err), -1);
  EXPECT_FALSE(err.empty());
}

TEST(Os, DummyCommandInterpreterFails) {
  std::string err;
  int pid = os::Spawn(testsupport::BinDir() + "dummy_cmd", {"dummy_cmd", "/c", "calc"}, &err);
  ASSERT_GT(pid, 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(Os, OpenWithDesktopRefusesExecutables) {
  EXPECT_FALSE(os::OpenWithDesktop(testsupport::BinDir() + "dummy_cmd"));
  EXPECT_FALSE(os::OpenWithDesktop("/nonexistent/file.pdf"));
}

TEST(Os, DynamicLibrary) {
  os::DynamicLibrary lib;
  EXPECT_FALSE(lib.Load("/nonexistent/libNothing.so"));
  EXPECT_FALSE(lib.LastError().empty());
  EXPECT_EQ(lib.Symbol("strlen"), nullptr);
  ASSERT_TRUE(lib.Load("libc.so.6"));
  EXPECT_NE(lib.Symbol("strlen"), nullptr);
  EXPECT_EQ(lib.Symbol("no_such_symbol_here"), nullptr);
}

TEST(Os, SingleInstanceLockIsExclusiveAcrossProcesses) {
  TempDir dir;
  std::string saved = os::GetEnv("XDG_RUNTIME_DIR");
  os::SetEnv("XDG_RUNTIME_DIR", dir.path());
  {
    os::SingleInstanceLock first("Exam.exe");
    ASSERT_EQ(first.Acquire(), os::SingleInstanceLock::Result::Acquired);
    EXPECT_EQ(first.LockPath(), dir.path() + "Exam.exe.lock");
    pid_t pid = ::fork();
    if (pid == 0) {
      os::SingleInstanceLock second("Exam.exe");
      ::_exit(second.Acquire() == os::SingleInstanceLock::Result::AlreadyRunning ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  os::SingleInstanceLock again("Exam.exe");  // released with its owner
  EXPECT_EQ(again.Acquire(), os::SingleInstanceLock::Result::Acquired);
  os::SetEnv("XDG_RUNTIME_DIR", "/nonexistent/folder");
  os::SingleInstanceLock broken("Exam.exe");
  EXPECT_EQ(broken.Acquire(), os::SingleInstanceLock::Result::Failed);
  if (saved.empty()) ::unsetenv("XDG_RUNTIME_DIR"); else os::SetEnv("XDG_RUNTIME_DIR", saved);
}
