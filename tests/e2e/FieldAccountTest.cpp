// The program as an exam machine runs it: an ordinary candidate account (not root) starts it from
// a program folder that root owns and the account may not write (mode 0755, the institution's
// files 0644, a log/ of root's with root's own 0600 day file in it, as a package and a run as
// root leave it). What it writes must go to the account's own places (README, "Installation
// layout"): its logs to ~/.local/state/TavroWebExamSystem/log/, the unit's database copy and the
// candidate's pictures to ~/.local/share/TavroWebExamSystem/, private; the console stays quiet;
// Qt WebEngine runs with its sandbox.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <regex>

#include "support/E2eFixture.h"
#include "support/SimCloudStore.h"
#include "support/TestSupport.h"
#include "support/face/E2eCamera.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::E2eFixture;
using testsupport::E2eOptions;
using testsupport::JsonMember;

namespace {

constexpr const char* kFirstAccount = "tavro-cand1";
constexpr const char* kSecondAccount = "tavro-cand2";

struct FileState {
  unsigned mode = 0;
  uid_t uid = 0;
  std::string contents;
  bool operator==(const FileState&) const = default;
};

// Every entry below folder with its mode, owner and (for files) contents.
std::map<std::string, FileState> Snapshot(const std::string& folder) {
  std::map<std::string, FileState> entries;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    FileState s{st.st_mode & 07777, st.st_uid, S_ISREG(st.st_mode) ? testsupport::ReadFile(e.path().string()) : ""};
    entries[fs::relative(e.path(), folder).string()] = s;
  }
  return entries;
}

std::string Differences(const std::map<std::string, FileState>& before, const std::map<std::string, FileState>& after) {
  std::string text;
  for (const auto& [path, state] : after) {
    auto it = before.find(path);
    if (it == before.end()) text += "new: " + path + "\n";
    else if (!(it->second == state)) text += "changed: " + path + "\n";
  }
  for (const auto& [path, state] : before)
    if (!after.count(path)) text += "gone: " + path + "\n";
  return text;
}

struct Mode {
  unsigned mode = 07777;
  uid_t uid = 0;
};
Mode ModeOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  return {static_cast<unsigned>(st.st_mode & 07777), st.st_uid};
}

std::string Today(const std::string& module) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char day[16];
  std::strftime(day, sizeof day, "%Y%m%d_", &tm);
  return day + module;
}

// The candidate's pictures (every file below the account's picture folder).
std::vector<std::string> Pictures(const std::string& home) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(home + ".local/share/TavroWebExamSystem/tempImg", ec))
    if (e.is_regular_file(ec)) found.push_back(e.path().string());
  return found;
}

// A program folder as an exam machine has it: root's, 0755, with the program placed and a log/ of
// root's where a run as root left its 0600 day file.
struct ProgramFolder {
  testsupport::TempDir dir;
  std::string path = dir.File("opt/TavroWebExamSystem");
  std::string rootsLog = path + "/log/" + Today("app.txt");
  ProgramFolder() {
    fs::create_directories(path + "/log");
    for (const std::string& p : {dir.path(), dir.File("opt"), path, path + "/log"}) ::chmod(p.c_str(), 0755);
    ok = E2eFixture::InstallProgram(path);
    testsupport::WriteFile(rootsLog, "\r\nroot's own line\r\n");
    ::chmod(rootsLog.c_str(), 0600);
  }
  bool ok = false;
};

// A recording as the camera, readable by the candidate's account.
struct Camera {
  testsupport::TempDir dir;
  testsupport::E2eCamera camera{dir.path()};
  Camera() {
    std::error_code ec;
    ::chmod(dir.path().c_str(), 0755);
    for (const auto& e : fs::recursive_directory_iterator(dir.path(), ec))
      ::chmod(e.path().c_str(), e.is_directory() ? 0755 : 0644);
  }
};

E2eOptions AccountOptions(const std::string& account, const ProgramFolder& folder, const Camera* camera = nullptr,
                          const std::string& home = "") {
  E2eOptions options;
  options.account = account;
  options.programFolder = folder.path;
  options.home = home;
  options.qtLoggingRules = "";  // what the program prints by itself
  if (camera) options.settings = camera->camera.Settings();
  return options;
}

#define SKIP_WITHOUT_ACCOUNT(name)                                  \
  do {                                                              \
    std::string why;                                                \
    if (!testsupport::TestAccount(name, &why)) GTEST_SKIP() << why; \
  } while (0)

// Web login, exam page, the candidate's IM login.
void ToTheExamPage(E2eFixture& e2e) {
  e2e.PageLogin();
  ASSERT_TRUE(e2e.StartProgram()) << e2e.error();
  ASSERT_TRUE(e2e.WaitPageResult("loaded", "main", 90s)) << e2e.LastWait() << "\n" << e2e.ProgramOutput();
  ASSERT_TRUE(e2e.WaitUntil(
      "the candidate's IM login", [&] { return !e2e.ImSession().empty(); }, 30s))
      << e2e.LastWait();
}

// The candidate leaves: Ctrl+Q in the exam page, a normal end.
void EndWithCtrlQ(E2eFixture& e2e) {
  ASSERT_TRUE(e2e.Click(640, 600));  // into the page
  ASSERT_TRUE(e2e.Keys("ctrl+q"));
  int status = -1;
  ASSERT_TRUE(e2e.WaitProgramExit(30s, &status)) << e2e.LastWait();
  EXPECT_EQ(status, 0);
}

// The user namespace of a process ("" when it is gone).
std::string UserNamespace(pid_t pid) {
  std::error_code ec;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/ns/user", ec).string();
}

pid_t ParentOf(pid_t pid) {
  const std::string status = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("\nPPid:");
  return at == std::string::npos ? 0 : std::atoi(status.c_str() + at + 6);
}

// The engine's render processes of the program (QtWebEngineProcess --type=renderer below it).
std::vector<pid_t> Renderers(pid_t program) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmd = testsupport::ReadFile(e.path().string() + "/cmdline");
    if (cmd.find("QtWebEngineProcess") == std::string::npos || cmd.find("--type=renderer") == std::string::npos)
      continue;
    pid_t pid = std::stoi(name), up = pid;
    for (int level = 0; level < 4 && up > 1 && up != program; ++level) up = ParentOf(up);
    if (up == program) found.push_back(pid);
  }
  return found;
}

}  // namespace

TEST(Field, ACandidateAccountSitsTheExamFromAFolderItMayNotWrite) {
  SKIP_WITHOUT_ACCOUNT(kFirstAccount);
  ProgramFolder folder;
  ASSERT_TRUE(folder.ok);
  Camera camera;
  E2eFixture e2e(AccountOptions(kFirstAccount, folder, &camera));
  ASSERT_TRUE(e2e.ok()) << e2e.error();
  const auto delivered = Snapshot(folder.path);  // the program and the institution's files
  const std::string home = e2e.HomeDir();
  const uid_t uid = ModeOf(home).uid;
  ASSERT_NE(uid, 0u);

  ToTheExamPage(e2e);
  // Qt WebEngine's sandbox is on for this account: its render processes live in a user
  // namespace of their own (the sandbox's), not in the program's.
  const std::vector<pid_t> renderers = Renderers(e2e.ProgramPid());
  ASSERT_FALSE(renderers.empty()) << "no render process";
  for (pid_t renderer : renderers)
    EXPECT_NE(UserNamespace(renderer), UserNamespace(e2e.ProgramPid()))
        << "render process " << renderer << " unsandboxed";

  // The face check; its photograph's upload is held by the store for a while.
  e2e.sim().SetFault("/upload", {.mode = "delay", .delayMs = 4000, .count = 1});
  ASSERT_TRUE(e2e.PagePress("main", "OpenFaceCheck"));
  ASSERT_TRUE(e2e.WaitUntil(
      "the photograph on disk while its upload runs",
      [&] {
        for (const std::string& p : Pictures(home))
          if (p.find("_collect.jpg") != std::string::npos) return true;
        return false;
      },
      60s))
      << e2e.LastWait() << "\n"
      << e2e.ProgramLog("face_check.txt") << e2e.ProgramLog("carmera.txt");
  const std::string pictures = home + ".local/share/TavroWebExamSystem/tempImg/";
  for (const std::string& p : Pictures(home)) {
    EXPECT_EQ(ModeOf(p).mode, 0600u) << p;
    EXPECT_EQ(ModeOf(p).uid, uid) << p;
  }
  for (const std::string& dir :
       {home + ".local/share/TavroWebExamSystem", pictures, pictures + "10001", pictures + "10001/cameraImg"})
    EXPECT_EQ(ModeOf(dir).mode, 0700u) << dir;
  auto result = e2e.WaitPageResult("callback", "CLIENT_FACE_RECOGNITION_BLINK", 60s);
  ASSERT_TRUE(result) << e2e.LastWait() << "\n" << e2e.ProgramLog("face_check.txt");
  const std::string json = result->notes["value"];
  EXPECT_EQ(JsonMember(json, "collectStatus"), "1") << json;
  EXPECT_FALSE(testsupport::CloudObject(e2e.sim(), JsonMember(json, "currentFaceId")).objectId.empty()) << json;
  EXPECT_EQ(Pictures(home), std::vector<std::string>{}) << "pictures left after the upload";

  EndWithCtrlQ(e2e);

  // Nothing written into the program folder, root's log untouched.
  EXPECT_EQ(Differences(delivered, Snapshot(folder.path)), "");
  EXPECT_EQ(testsupport::ReadFile(folder.rootsLog), "\r\nroot's own line\r\n");
  // The account's logs, where the table says, private.
  const std::string logs = home + ".local/state/TavroWebExamSystem/log/";
  EXPECT_EQ(e2e.LogDir(), logs);
  EXPECT_EQ(ModeOf(logs).mode, 0700u);
  const std::string app = logs + Today("app.txt");
  EXPECT_NE(testsupport::ReadFile(app).find("fun:[CTavroWebExamSystemApp::InitInstance],err:[exit]"), std::string::npos)
      << testsupport::ReadFile(app);
  EXPECT_EQ(ModeOf(app).mode, 0600u);
  EXPECT_EQ(ModeOf(app).uid, uid);
  // Everything the program made in the home is the account's, in the places the table names (and
  // the per-user caches of two libraries: IBus's bus address, Qt's compiled shaders).
  const std::vector<std::string> places = {".local/share/TavroWebExamSystem", ".local/state/TavroWebExamSystem",
                                           ".cache/TavroWebExamSystem", ".cache/ibus", ".cache/qtshadercache-"};
  std::string others;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(home, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string path = it->path().string(), relative = fs::relative(it->path(), home).string();
    if (ModeOf(path).uid != uid) others += "not the account's: " + path + "\n";
    bool known = false;
    for (const std::string& place : places)
      known = known || relative.rfind(place, 0) == 0 || place.rfind(relative + "/", 0) == 0;
    if (!known) others += "elsewhere: " + relative + "\n";
  }
  EXPECT_EQ(others, "");
  EXPECT_EQ(ModeOf(home + ".cache/TavroWebExamSystem").mode, 0700u) << "the engine's cache and storage";
  // The unit's database: the account's copy.
  const std::string copy = home + ".local/share/TavroWebExamSystem/UserExamInfo.db";
  EXPECT_EQ(ModeOf(copy).mode, 0600u);
  EXPECT_EQ(ModeOf(copy).uid, uid);

  // A quiet console: none of the diagnostics a support desk would chase (the debugger output, the
  // key echoes, libcurl's progress meter, the engine's start-up report, Chromium's log lines,
  // IBus's warnings); here nothing at all.
  const std::string output = e2e.ProgramOutput();
  for (const char* noise :
       {"GetLastError", "ctrl + q", "% Total", "Qt WebEngine", "GL Type", "ERROR:", "IBUS-WARNING", "crash reporting"})
    EXPECT_EQ(output.find(noise), std::string::npos) << noise;
  EXPECT_EQ(output, "");
}

// Two candidates on one machine, one after the other: each account's lines stay in its own logs
// (today every account wrote the same day file, and none could once root's 0600 file was there).
TEST(Field, TwoAccountsOneAfterTheOtherBothKeepTheirLogs) {
  SKIP_WITHOUT_ACCOUNT(kFirstAccount);
  SKIP_WITHOUT_ACCOUNT(kSecondAccount);
  ProgramFolder folder;
  ASSERT_TRUE(folder.ok);
  testsupport::TempDir homes;
  ::chmod(homes.path().c_str(), 0755);
  std::map<std::string, std::string> logs;
  for (const char* account : {kFirstAccount, kSecondAccount}) {
    SCOPED_TRACE(account);
    E2eFixture e2e(AccountOptions(account, folder, nullptr, homes.File(account)));
    ASSERT_TRUE(e2e.ok()) << e2e.error();
    ToTheExamPage(e2e);
    EndWithCtrlQ(e2e);
    logs[account] = e2e.LogDir() + Today("app.txt");
  }
  for (const auto& [account, file] : logs) {
    const std::string text = testsupport::ReadFile(file);
    EXPECT_NE(text.find("fun:[CTavroWebExamSystemApp::InitInstance],path:["), std::string::npos)
        << account << ": " << text;
    EXPECT_NE(text.find("fun:[CTavroWebExamSystemApp::InitInstance],err:[exit]"), std::string::npos)
        << account << ": " << text;
    EXPECT_NE(testsupport::ReadFile(fs::path(file).parent_path().string() + "/" + Today("myEasemob.txt")), "")
        << account;
  }
  EXPECT_NE(logs[kFirstAccount], logs[kSecondAccount]);
  EXPECT_EQ(testsupport::ReadFile(folder.rootsLog), "\r\nroot's own line\r\n");
}

// A program killed (kill -9) while the store holds its photograph's upload leaves the picture
// behind; the next start deletes it before the exam page is up.
TEST(Field, AfterAKillDuringAnUploadTheNextStartLeavesNoPictureBehind) {
  SKIP_WITHOUT_ACCOUNT(kFirstAccount);
  ProgramFolder folder;
  ASSERT_TRUE(folder.ok);
  Camera camera;
  E2eFixture e2e(AccountOptions(kFirstAccount, folder, &camera));
  ASSERT_TRUE(e2e.ok()) << e2e.error();
  const std::string home = e2e.HomeDir();
  ToTheExamPage(e2e);
  e2e.sim().SetFault("/upload", {.mode = "delay", .delayMs = 8000, .count = 1});
  ASSERT_TRUE(e2e.PagePress("main", "OpenFaceCheck"));
  ASSERT_TRUE(e2e.WaitUntil(
      "the photograph on disk while its upload runs", [&] { return !Pictures(home).empty(); }, 60s))
      << e2e.LastWait();
  e2e.KillProgram();
  const std::vector<std::string> left = Pictures(home);
  ASSERT_FALSE(left.empty()) << "the killed run left nothing: the case shows nothing";

  e2e.sim().ClearEvents();
  ToTheExamPage(e2e);
  for (const std::string& p : left) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_EQ(Pictures(home), std::vector<std::string>{});
}
