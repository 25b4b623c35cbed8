/*
 * Writes log entries under temporary folders and reads the raw bytes back, to pin down the file
 * name, entry layout, text encoding, removal of secrets and choice of folder. The logger finds its
 * folder and encoding through process-wide state: the program folder override, the C locale and
 * environment variables. That state has to be in place before WriteLog runs, and the override is
 * set back to empty after use so that it does not leak into other tests.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/Strings.h"
#include "support/TestSupport.h"

using namespace common;
using testsupport::ReadAllFiles;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {
// Declare it after the TempDir it points at: locals are destroyed in reverse order, so the
// override is dropped before the folder object goes away.
struct ExeDirScope {
  explicit ExeDirScope(const TempDir& dir) { SetExeDirForTesting(dir.wpath()); }
  ~ExeDirScope() { SetExeDirForTesting(L""); }
};

// Builds the expected name from the local date, eight digits and an underscore before the name, so
// hook.txt becomes a 17-character file name.
std::string TodayName(const std::string& name) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d_", &tm);
  return buf + name;
}
}  // namespace

TEST(Log, FileNameAndExactBytes) {
  TempDir dir;
  ExeDirScope scope(dir);
  // The header text follows the locale active at the time of the write, so both entries are
  // written before the locale changes to UTF-8 below.
  ASSERT_NE(std::setlocale(LC_ALL, "zh_CN.GBK"), nullptr);
  WriteLog(L"hook.txt", "fun:[X],err:[e]\r\n");
  WriteLog(L"hook.txt", "second");
  std::setlocale(LC_ALL, "zh_CN.UTF-8");
  std::string data = ReadFile(dir.File("log/" + TodayName("hook.txt")));
  // Two entries, each CR LF, the GBK time header "时间:HH:MM:SS\r\n", then the text.
  ASSERT_EQ(data.size(), 2 * (2 + 4 + 1 + 8 + 2) + 17 + 6) << data;
  // Offsets within an entry: CR LF at 0, four GBK bytes at 2, the colon at 6, the eight-character
  // time at 7, CR LF at 15 and the text at 17. The first text is 17 bytes long, so the second
  // entry starts at 34.
  EXPECT_EQ(data.substr(0, 6), "\r\n\xCA\xB1\xBC\xE4");
  EXPECT_EQ(data[6], ':');
  EXPECT_EQ(data.substr(15, 2), "\r\n");
  EXPECT_EQ(data.substr(17, 17), "fun:[X],err:[e]\r\n");
  EXPECT_EQ(data.substr(34, 6), "\r\n\xCA\xB1\xBC\xE4");
  EXPECT_EQ(data.substr(data.size() - 6), "second");
  EXPECT_EQ(LogFilePath(L"hook.txt"), dir.wpath() + L"log/" + Utf8ToWide(TodayName("hook.txt")));
}

TEST(Log, Utf8LocaleWritesUtf8Header) {
  TempDir dir;
  ExeDirScope scope(dir);
  std::setlocale(LC_ALL, "zh_CN.UTF-8");
  WriteLog(L"a.txt", "x");
  std::string data = ReadFile(dir.File("log/" + TodayName("a.txt")));
  // In UTF-8 the two header characters take three bytes each, so the prefix is 2 + 6 = 8 bytes
  // instead of the 6 in GBK.
  EXPECT_EQ(data.substr(0, 8), "\r\n时间");
}

TEST(Log, NullNameWritesNothing) {
  TempDir dir;
  ExeDirScope scope(dir);
  WriteLog(static_cast<const wchar_t*>(nullptr), "x");
  // Not even the log/ folder may be created.
  EXPECT_FALSE(FileExists(dir.wpath() + L"log/"));
}

TEST(Log, PasswordsRemoved) {
  struct Case {
    std::string in, out;
  };
  // Only the value goes; the name and the surrounding text stay. A URL value ends at & or ] or at
  // the end of the text, and the parameter name must match whole, so xpwd is kept. In JSON an
  // escaped quote does not end the value, a number is replaced by an empty string, and an
  // unterminated string is cut to the end and closed. The name qrenc is emptied as a JSON member
  // but kept as a URL parameter.
  const Case cases[] = {
      {"http://h/login?name=a&pwd=s3cr%20t&vcode=1", "http://h/login?name=a&pwd=&vcode=1"},
      {"url:[http://h/?pwd=abc]", "url:[http://h/?pwd=]"},
      {"http://h/?xpwd=keep", "http://h/?xpwd=keep"},
      {R"({"uid":1,"password":"p\"w","name":"n"})", R"({"uid":1,"password":"","name":"n"})"},
      {R"({"password" : 12345})", R"({"password" : ""})"},
      {R"({"password":"unterminated)", R"({"password":"")"},
      {"http://h/upload?uploadtype=x&_token=Tk9&y=1", "http://h/upload?uploadtype=x&_token=&y=1"},
      {R"({"result":true,"_token":"Tk9"})", R"({"result":true,"_token":""})"},
      {"http://h/api/qrloginmonitor?qrid=1&enc=E5&clientid=2", "http://h/api/qrloginmonitor?qrid=1&enc=&clientid=2"},
      {"http://h/?schoolid=1&enc=ab12&ip=", "http://h/?schoolid=1&enc=&ip="},
      {R"({"status":true,"qrenc":"E5","qrid":"1"})", R"({"status":true,"qrenc":"","qrid":"1"})"},
      {"http://h/?qrenc=keep", "http://h/?qrenc=keep"},
      {"no secrets", "no secrets"},
  };
  for (const auto& c : cases) EXPECT_EQ(RemovePasswords(c.in), c.out) << c.in;

  TempDir dir;
  ExeDirScope scope(dir);
  // WriteLog has to apply the removal itself; callers pass the raw text.
  WriteLog(L"p.txt", "url:[http://h/?pwd=hunter2]");
  EXPECT_EQ(ReadFile(dir.File("log/" + TodayName("p.txt"))).find("hunter2"), std::string::npos);
}

// Where an account's logs go: the program folder's log/ only when that folder is the account's own
// (it owns it, or may make it in a program folder it owns), else its XDG state folder. A log/ of
// another account, a program folder of another account or a link never take this account's lines.
TEST(Log, TheProgramFoldersLogOnlyWhenItIsThisAccountsOwn) {
  // Saves a variable and puts it back on scope exit, also when an ASSERT leaves the test early. A
  // variable that was not set is unset again, which differs from being set to an empty value.
  struct Env {
    std::string name, saved;
    bool had;
    explicit Env(const char* n) : name(n), had(std::getenv(n) != nullptr) {
      if (had) saved = std::getenv(n);
    }
    ~Env() { had ? (void)::setenv(name.c_str(), saved.c_str(), 1) : (void)::unsetenv(name.c_str()); }
  } state("XDG_STATE_HOME"), home("HOME");
  // lstat looks at the path itself and does not follow a link. The fallback 07777 matches neither
  // expected mode, so a file that was not created fails the check.
  auto mode = [](const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
  };
  const bool root = ::geteuid() == 0;  // only root can hand a folder to another account here
  const uid_t other = 65534;
  enum class Setup { Nothing, OwnLog, OthersLog, OthersProgramFolder, LinkedLog };
  struct Case {
    const char* what;
    Setup setup;
    bool programFolder;  // the lines go to <program>/log/ (else to the state folder)
    bool needsRoot;
  } cases[] = {
      {"own program folder, no log/ yet", Setup::Nothing, true, false},
      {"own log/", Setup::OwnLog, true, false},
      {"log/ of another account", Setup::OthersLog, false, true},
      {"program folder of another account", Setup::OthersProgramFolder, false, true},
      {"log/ a link to a folder", Setup::LinkedLog, false, false},
  };
  for (const Case& c : cases) {
    if (c.needsRoot && !root) continue;
    TempDir dir;
    const std::string program = dir.File("program/");
    ::mkdir(program.c_str(), 0755);
    ::setenv("XDG_STATE_HOME", dir.File("state").c_str(), 1);
    switch (c.setup) {
      case Setup::Nothing:
        break;
      case Setup::OwnLog:
        ::mkdir((program + "log").c_str(), 0755);
        break;
      case Setup::OthersLog:
        ::mkdir((program + "log").c_str(), 0755);
        ASSERT_EQ(::chown((program + "log").c_str(), other, other), 0);
        break;
      case Setup::OthersProgramFolder:
        ASSERT_EQ(::chown(program.c_str(), other, other), 0);
        break;
      case Setup::LinkedLog:
        ::mkdir(dir.File("elsewhere").c_str(), 0755);
        ASSERT_EQ(::symlink(dir.File("elsewhere").c_str(), (program + "log").c_str()), 0);
        break;
    }
    SetExeDirForTesting(Utf8ToWide(program));
    WriteLog(L"app.txt", "line of this account\r\n");
    SetExeDirForTesting(L"");
    const std::string inProgram = program + "log/" + TodayName("app.txt");
    const std::string inState = dir.File("state/TavroWebExamSystem/log/") + TodayName("app.txt");
    // The line must be in the expected file and absent from the other one, so writing to both
    // places fails as well.
    const std::string& expected = c.programFolder ? inProgram : inState;
    EXPECT_NE(ReadFile(expected).find("line of this account"), std::string::npos) << c.what;
    EXPECT_EQ(ReadFile(c.programFolder ? inState : inProgram), "") << c.what;
    EXPECT_EQ(mode(expected), 0600u) << c.what;
    // The state folder is created by the logger, so its mode must be private too, not just that of
    // the file.
    if (!c.programFolder) {
      EXPECT_EQ(mode(dir.File("state/TavroWebExamSystem/log")), 0700u) << c.what;
    }
    // For the linked log/ this shows that nothing was written through the link into its target.
    EXPECT_EQ(ReadAllFiles(dir.File("elsewhere/")), "") << c.what;
  }

  // No (or a relative) XDG_STATE_HOME: ~/.local/state.
  if (root) {
    TempDir dir;
    ::mkdir(dir.File("program").c_str(), 0755);
    // Giving the program folder to another account forces the fallback, so GetLogDir has to choose
    // a state folder.
    ASSERT_EQ(::chown(dir.File("program").c_str(), other, other), 0);
    ::setenv("HOME", dir.File("home").c_str(), 1);
    ::setenv("XDG_STATE_HOME", "relative/state", 1);
    SetExeDirForTesting(dir.wpath() + L"program/");
    EXPECT_EQ(GetLogDir(), dir.wpath() + L"home/.local/state/TavroWebExamSystem/log/");
    SetExeDirForTesting(L"");
  }
}
