#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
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
  if (saved.empty()) ::unsetenv("XDG_RUNTIME_DIR");
  else os::SetEnv("XDG_RUNTIME_DIR", saved);
}

namespace {
// Whether a second process (a fork) is refused the lock that this process holds.
bool SecondProcessIsRefused() {
  pid_t pid = ::fork();
  if (pid == 0) {
    os::SingleInstanceLock second("Exam.exe");
    ::_exit(second.Acquire() == os::SingleInstanceLock::Result::AlreadyRunning ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace

// Without a usable runtime folder the lock lives in a folder of this user under $TMPDIR that
// nobody else can write; when that folder is not such a folder, the lock fails with a reason
// instead of letting a second copy run or another user's file decide.
TEST(Os, SingleInstanceLockFallsBackToAPrivateFolder) {
  TempDir dir;
  std::string savedRuntime = os::GetEnv("XDG_RUNTIME_DIR"), savedTmp = os::GetEnv("TMPDIR");
  os::SetEnv("TMPDIR", dir.path());
  const std::string fallback = dir.path() + "TavroWebExamSystem-" + std::to_string(::geteuid());
  ::mkdir(dir.File("shared").c_str(), 0777);
  ::chmod(dir.File("shared").c_str(), 0777);
  enum class Prepare { kNothing, kWorldWritable, kOtherOwner, kLink };
  const struct {
    const char* name;
    const char* runtime;  // nullptr: unset
    Prepare fallbackState;
    bool acquired;
    const char* reason;
  } cases[] = {
      {"runtime folder missing", "/nonexistent/folder", Prepare::kNothing, true, ""},
      {"runtime folder writable by all", "shared", Prepare::kNothing, true, ""},
      {"no runtime folder", nullptr, Prepare::kNothing, true, ""},
      {"fallback writable by all", nullptr, Prepare::kWorldWritable, false, "can be written by other users"},
      {"fallback of another user", nullptr, Prepare::kOtherOwner, false, "belongs to another user"},
      {"fallback is a link", nullptr, Prepare::kLink, false, "is not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(fallback);
    if (c.runtime == nullptr) ::unsetenv("XDG_RUNTIME_DIR");
    else os::SetEnv("XDG_RUNTIME_DIR", c.runtime[0] == '/' ? c.runtime : dir.File(c.runtime));
    switch (c.fallbackState) {
      case Prepare::kNothing:
        break;
      case Prepare::kWorldWritable:
        ::mkdir(fallback.c_str(), 0700);
        ::chmod(fallback.c_str(), 0777);
        break;
      case Prepare::kOtherOwner:
        if (::geteuid() != 0) continue;  // only root can make a folder of another user here
        ::mkdir(fallback.c_str(), 0700);
        ASSERT_EQ(::chown(fallback.c_str(), 65534, 65534), 0);
        break;
      case Prepare::kLink:
        ::mkdir(dir.File("elsewhere").c_str(), 0700);
        ASSERT_EQ(::symlink(dir.File("elsewhere").c_str(), fallback.c_str()), 0);
        break;
    }
    os::SingleInstanceLock lock("Exam.exe");
    EXPECT_EQ(lock.Acquire() == os::SingleInstanceLock::Result::Acquired, c.acquired);
    if (c.acquired) {
      EXPECT_EQ(lock.LockPath(), fallback + "/Exam.exe.lock");
      struct stat st {};
      ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u);
      EXPECT_TRUE(SecondProcessIsRefused());
    } else {
      EXPECT_NE(lock.Error().find(c.reason), std::string::npos) << lock.Error();
      EXPECT_NE(lock.Error().find(fallback), std::string::npos) << lock.Error();
    }
  }
  if (savedRuntime.empty()) ::unsetenv("XDG_RUNTIME_DIR");
  else os::SetEnv("XDG_RUNTIME_DIR", savedRuntime);
  if (savedTmp.empty()) ::unsetenv("TMPDIR");
  else os::SetEnv("TMPDIR", savedTmp);
}
