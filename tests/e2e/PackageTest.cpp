// The Debian package as an institution installs it: built from this tree by CPack, checked by
// lintian and desktop-file-validate, unpacked and started; and (as root) installed into this
// machine with dpkg, the institution's files made with the package's own tools as the
// administrator's guide says, the installed client run by ordinary accounts through an exam, and
// the package removed and purged again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/devices/CameraModule.h"
#include "platform/vision/CascadeModule.h"
#include "support/E2eFixture.h"
#include "support/SimCloudStore.h"
#include "support/face/E2eCamera.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::XvfbFixture;

namespace {

constexpr const char* kProgramFolder = "/opt/TavroWebExamSystem";
constexpr const char* kStateFolder = "/var/lib/TavroWebExamSystem";

// The package built once for every case of this binary (cpack from this build's configuration).
const std::string& Deb() {
  static testsupport::TempDir tmp;
  static std::string deb = [] {
    const std::string build = testsupport::BinDir() + "../";
    std::string out;
    if (XvfbFixture::Run({"cpack", "-G", "DEB", "--config", build + "CPackConfig.cmake", "-B", tmp.File("pkg")},
                         &out) != 0) {
      ADD_FAILURE() << "cpack failed:\n" << out;
      return std::string();
    }
    for (const auto& e : fs::directory_iterator(tmp.File("pkg")))
      if (e.path().extension() == ".deb") return e.path().string();
    ADD_FAILURE() << "cpack made no .deb:\n" << out;
    return std::string();
  }();
  return deb;
}

// Every file and folder below root with its mode, size and modification time: what "nothing was
// written there" is compared on.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    out[it->path().string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                               std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  return out;
}

// The files (not folders) below a folder.
std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path().string());
  return files;
}

int Mode(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// dpkg with its frontend lock: another dpkg or apt of this machine may hold it for a while.
int Dpkg(const std::vector<std::string>& args, std::string* out) {
  std::vector<std::string> command = {"dpkg"};
  command.insert(command.end(), args.begin(), args.end());
  for (int attempt = 0;; ++attempt) {
    out->clear();
    std::vector<std::string> withStderr = {"sh", "-c", "\"$@\" 2>&1", "dpkg"};
    withStderr.insert(withStderr.end(), command.begin(), command.end());
    const int status = XvfbFixture::Run(withStderr, out);
    if (status == 0 || out->find("lock") == std::string::npos || attempt == 60) return status;
    std::this_thread::sleep_for(1s);
  }
}

// Lintian tags an add-on package of a vendor under /opt cannot avoid, each with its reason
// (packaging/README.package says the same). Any other error or warning fails the test.
const std::map<std::string, std::string> kAllowedLintian = {
    {"dir-or-file-in-opt",
     "the FHS gives /opt to add-on packages of other vendors; the client finds its libraries, models, helpers and the "
     "institution's files beside its executable, in one folder"},
};

}  // namespace

TEST(Package, PolicyChecksAndTheFilesItInstalls) {
  const std::string deb = Deb();
  ASSERT_FALSE(deb.empty());
  std::string files;
  ASSERT_EQ(XvfbFixture::Run({"dpkg-deb", "-c", deb}, &files), 0);
  for (const char* path : {"./opt/TavroWebExamSystem/TavroWebExamSystem",
                           "./opt/TavroWebExamSystem/libHwStamp.so",
                           "./opt/TavroWebExamSystem/libTavroCamera.so",
                           "./opt/TavroWebExamSystem/libTavroCascade.so",
                           "./opt/TavroWebExamSystem/dummy_cmd",
                           "./opt/TavroWebExamSystem/models/",
                           "./opt/TavroWebExamSystem/exam-check",
                           "./opt/TavroWebExamSystem/face-probe",
                           "./opt/TavroWebExamSystem/make-unit-db",
                           "./opt/TavroWebExamSystem/protect-value",
                           "./usr/bin/tavro-exam-client",
                           "./usr/bin/tavro-exam-check",
                           "./usr/bin/tavro-face-probe",
                           "./usr/bin/tavro-make-unit-db",
                           "./usr/bin/tavro-protect-value",
                           "./usr/share/man/man1/tavro-exam-client.1.gz",
                           "./usr/share/man/man1/tavro-exam-check.1.gz",
                           "./usr/share/man/man1/tavro-face-probe.1.gz",
                           "./usr/share/man/man1/tavro-make-unit-db.1.gz",
                           "./usr/share/man/man1/tavro-protect-value.1.gz",
                           "./usr/share/applications/tavro-exam-client.desktop",
                           "./usr/share/icons/hicolor/scalable/apps/tavro-exam-client.svg",
                           "./usr/share/doc/tavro-exam-client/README.package",
                           "./usr/share/doc/tavro-exam-client/copyright",
                           "./usr/share/doc/tavro-exam-client/changelog.gz",
                           "./usr/share/doc/tavro-exam-client/admin.md.gz",
                           "./usr/bin/tavro-exam-session",
                           "./usr/share/xsessions/tavro-exam.desktop",
                           "./opt/TavroWebExamSystem/tavro-exam-session",
                           "./opt/TavroWebExamSystem/exam-session-openbox.xml"})
    EXPECT_NE(files.find(path), std::string::npos) << path << "\n" << files;
  // The log folder as dpkg leaves it: root's, 0755 (root's own logs; every other account logs in its home).
  EXPECT_TRUE(
      std::regex_search(files, std::regex(R"(drwxr-xr-x root/root +0 [^\n]* \./opt/TavroWebExamSystem/log/\n)")))
      << files;
  // Nothing of the build machine's paths, and no per-installation file: those are the institution's.
  EXPECT_EQ(files.find("./work/"), std::string::npos) << files;
  EXPECT_EQ(files.find("settings.ini"), std::string::npos) << files;
  EXPECT_EQ(files.find("UserExamInfo.db"), std::string::npos) << files;
  EXPECT_EQ(files.find("proctor-send"), std::string::npos) << files;

  std::string fields;
  ASSERT_EQ(XvfbFixture::Run({"dpkg-deb", "-f", deb, "Depends", "Maintainer", "Description"}, &fields), 0);
  // The camera and cascade modules' libraries (loaded at run time, but the package must bring them).
  for (const char* dependency :
       {"libqt6webenginecore6", "libsqlcipher0", "libcurl4", "qt6-qpa-plugins", "fonts-noto-cjk",
        "libopencv-videoio406", "libopencv-imgcodecs406", "libopencv-objdetect406"})
    EXPECT_NE(fields.find(dependency), std::string::npos) << dependency << " in " << fields;
  EXPECT_EQ(fields.find("localhost"), std::string::npos) << fields;

  // lintian as an archive would run it: every error and warning must be one a vendor package
  // under /opt cannot avoid.
  std::string report;
  XvfbFixture::Run({"lintian", "--pedantic", "--tag-display-limit", "0", deb}, &report);
  ASSERT_NE(report.find("dir-or-file-in-opt"), std::string::npos) << "lintian did not run or changed its checks:\n"
                                                                  << report;
  std::set<std::string> unexpected;
  const std::regex tag(R"(^([EW]): [^:]+: ([a-z0-9-]+)(.*)$)");
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, tag) && !kAllowedLintian.count(m[2].str())) unexpected.insert(line);
  }
  for (const std::string& line : unexpected) ADD_FAILURE() << "lintian: " << line;

  // The menu entry as desktops read it, and the exam session's as display managers do.
  testsupport::TempDir unpacked;
  ASSERT_EQ(XvfbFixture::Run({"dpkg", "-x", deb, unpacked.path()}), 0);
  for (const char* entry :
       {"usr/share/applications/tavro-exam-client.desktop", "usr/share/xsessions/tavro-exam.desktop"}) {
    std::string validation;
    EXPECT_EQ(XvfbFixture::Run({"sh", "-c", "desktop-file-validate \"$1\" 2>&1", "validate", unpacked.File(entry)},
                               &validation),
              0)
        << entry << ": " << validation;
    EXPECT_EQ(validation, "") << entry;
  }
  // Each manual page reads without a warning of man's formatter.
  for (const auto& page : fs::directory_iterator(unpacked.File("usr/share/man/man1"))) {
    std::string warnings;
    XvfbFixture::Run({"sh", "-c", "LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \"$1\" 2>&1 >/dev/null", "man",
                      page.path().string()},
                     &warnings);
    EXPECT_EQ(warnings, "") << page.path();
  }
}

TEST(Package, TheUnpackedProgramReachesTheStartWindow) {
  const std::string deb = Deb();
  ASSERT_FALSE(deb.empty());
  testsupport::TempDir tmp;
  const std::string root = tmp.File("root");
  ASSERT_EQ(XvfbFixture::Run({"dpkg", "-x", deb, root}), 0);
  EXPECT_NE(testsupport::ReadFile(root + "/usr/bin/tavro-exam-client")
                .find("exec /opt/TavroWebExamSystem/TavroWebExamSystem"),
            std::string::npos);
  // The exam session for display managers: its name and the launcher it runs from the program folder.
  const std::string session = testsupport::ReadFile(root + "/usr/share/xsessions/tavro-exam.desktop");
  EXPECT_NE(session.find("Name=在线考试\n"), std::string::npos) << session;
  EXPECT_NE(session.find("Exec=/usr/bin/tavro-exam-session\n"), std::string::npos) << session;
  EXPECT_NE(testsupport::ReadFile(root + "/usr/bin/tavro-exam-session")
                .find("exec /opt/TavroWebExamSystem/tavro-exam-session"),
            std::string::npos);

  // The packaged (stripped) camera module still offers its interface.
  devices::CameraModule camera(root + "/opt/TavroWebExamSystem/libTavroCamera.so");
  EXPECT_NE(camera.Api(), nullptr) << camera.Error();
  vision::CascadeModule cascade(root + "/opt/TavroWebExamSystem/libTavroCascade.so");
  EXPECT_NE(cascade.Api(), nullptr) << cascade.Error();

  testsupport::E2eOptions options;
  options.programFolder = root + "/opt/TavroWebExamSystem";
  testsupport::E2eFixture e2e(options);
  ASSERT_TRUE(e2e.ok()) << e2e.error();
  ASSERT_TRUE(e2e.StartProgram()) << e2e.error();
  // The start window asks the platform for the unit's login address.
  auto unit = e2e.WaitEvent(
      "/cflogin/kskhdunit",
      [](const testsupport::SimEvent& e) {
        auto fid = e.params.find("fid");
        return fid != e.params.end() && fid->second == "1001";
      },
      60s);
  ASSERT_TRUE(unit) << e2e.LastWait() << "\n" << e2e.ProgramOutput();
  e2e.Screenshot("start-window");
  // Its logs went into the unpacked folder's log/ (the folder is this account's).
  EXPECT_FALSE(e2e.ProgramLog("app.txt").empty());
  ASSERT_EQ(::kill(e2e.ProgramPid(), SIGTERM), 0);
  int status = -1;
  ASSERT_TRUE(e2e.WaitProgramExit(30s, &status)) << e2e.LastWait();
  EXPECT_EQ(status, 0);
}

namespace {

// Installs the package into this machine and takes it out again (purge, and the institution's
// files the test delivered) whatever the test's outcome. One at a time on a machine: a lock file
// keeps package tests of other build trees waiting.
class MachineInstall {
 public:
  MachineInstall() {
    lock_ = ::open("/run/lock/tavro-package-test.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) {
      why_ = "cannot take /run/lock/tavro-package-test.lock";
      return;
    }
    std::string out;
    if (XvfbFixture::Run({"dpkg-query", "-W", "-f=${Status}", "tavro-exam-client"}, &out) == 0 &&
        out.find("installed") != std::string::npos && out.find("not-installed") == std::string::npos) {
      why_ = "tavro-exam-client is installed on this machine already (" + out + "): not touched";
      return;
    }
    // An empty folder holds nothing to lose (a process of root's may have made the state folder).
    std::error_code ec;
    for (const char* folder : {kProgramFolder, kStateFolder})
      if (fs::exists(folder) && !fs::is_empty(folder, ec)) {
        why_ = std::string(folder) + " exists on this machine and is not empty: not touched";
        return;
      }
    for (const char* folder : {kProgramFolder, kStateFolder}) fs::remove(folder, ec);
    mine_ = true;
  }
  ~MachineInstall() {
    if (mine_) {
      std::string out;
      Dpkg({"--purge", "tavro-exam-client"}, &out);
      std::error_code ec;
      fs::remove_all(kProgramFolder, ec);
      fs::remove_all(kStateFolder, ec);
    }
    if (lock_ >= 0) ::close(lock_);
  }
  // Empty when the machine is ours to install into.
  const std::string& why() const { return why_; }

 private:
  int lock_ = -1;
  bool mine_ = false;
  std::string why_;
};

// The face check of the exam page as a candidate does it; the page's result.
std::string FaceCheck(testsupport::E2eFixture& e2e, const std::function<void()>& meanwhile) {
  EXPECT_TRUE(e2e.PagePress("main", "OpenFaceCheck"));
  std::optional<testsupport::SimEvent> result;
  EXPECT_TRUE(e2e.WaitUntil(
      "the page's face check result",
      [&] {
        meanwhile();
        auto results = e2e.PageResults("callback", "CLIENT_FACE_RECOGNITION_BLINK");
        if (!results.empty()) result = results.back();
        return result.has_value();
      },
      90s))
      << e2e.LastWait() << "\n"
      << e2e.ProgramLog("face_check.txt");
  return result ? result->notes["value"] : "";
}

}  // namespace

// The whole life of the package on an exam machine: dpkg -i, the institution's files made with
// the installed tools, the client run by root and by two ordinary accounts, a run killed during an
// upload, dpkg -r and dpkg -P.
TEST(Package, InstalledOnThisMachineAndRunByOrdinaryAccounts) {
  if (::geteuid() != 0) GTEST_SKIP() << "installs the package into this machine: runs as root only (CI runs it)";
  const std::string deb = Deb();
  ASSERT_FALSE(deb.empty());
  MachineInstall machine;
  if (!machine.why().empty()) GTEST_SKIP() << machine.why();
  std::string why;
  for (const char* account : {"tavropkg1", "tavropkg2"}) ASSERT_TRUE(testsupport::TestAccount(account, &why)) << why;

  std::string out;
  ASSERT_EQ(Dpkg({"-i", deb}, &out), 0) << out;
  EXPECT_EQ(Mode(std::string(kProgramFolder) + "/log"), 0755);
  // The tools on PATH answer under the names the manual pages have.
  for (const char* tool : {"tavro-exam-check", "tavro-face-probe", "tavro-make-unit-db", "tavro-protect-value"}) {
    std::string version;
    EXPECT_EQ(XvfbFixture::Run({std::string("/usr/bin/") + tool, "--version"}, &version), 0) << tool;
    EXPECT_EQ(version.rfind(std::string(tool) + " ", 0), 0u) << version;
  }

  // The launcher as a candidate types it: its version, and without a desktop one clear line and
  // status 1.
  auto asCandidate = [](const std::string& command, std::string* output) {
    return XvfbFixture::Run({"setpriv", "--reuid=tavropkg1", "--regid=tavropkg1", "--init-groups", "env", "-i",
                             "HOME=/nonexistent", "LANG=C.UTF-8", "PATH=/usr/bin:/bin", "sh", "-c", command + " 2>&1"},
                            output);
  };
  std::string launcher;
  EXPECT_EQ(asCandidate("tavro-exam-client --version", &launcher), 0) << launcher;
  EXPECT_EQ(launcher.rfind("TavroWebExamSystem 4.", 0), 0u) << launcher;
  launcher.clear();
  EXPECT_EQ(asCandidate("tavro-exam-client", &launcher), 1) << launcher;
  EXPECT_NE(launcher.find("needs a graphical desktop"), std::string::npos) << launcher;
  launcher.clear();
  EXPECT_EQ(asCandidate("tavro-exam-check --install /nonexistent", &launcher), 2) << launcher;
  EXPECT_EQ(launcher, "tavro-exam-check: folder /nonexistent does not exist\n");

  // A recorded camera every account may read.
  testsupport::TempDir cameraDir;
  testsupport::E2eCamera camera(cameraDir.path());
  for (auto it = fs::recursive_directory_iterator(cameraDir.path()); it != fs::recursive_directory_iterator(); ++it)
    ::chmod(it->path().c_str(), it->is_directory() ? 0755 : 0644);
  ::chmod(cameraDir.path().c_str(), 0755);

  auto optionsFor = [&](const std::string& account, const std::string& home) {
    testsupport::E2eOptions options;
    options.programFolder = kProgramFolder;
    options.account = account;
    options.home = home;
    // The institution's files made with the package's tools as docs/admin.md does (the platform's
    // settings.ini and conf_ini/ come from the simulator).
    options.toolPrefix = "/usr/bin/tavro-";
    options.settings = camera.Settings();
    return options;
  };
  testsupport::TempDir homes;
  ::chmod(homes.path().c_str(), 0755);

  // root first: its logs go into the program folder's log/, its state into /var/lib.
  {
    testsupport::E2eFixture e2e(optionsFor("root", homes.File("root")));
    ASSERT_TRUE(e2e.ok()) << e2e.error();
    ASSERT_TRUE(e2e.StartProgram()) << e2e.error();
    ASSERT_TRUE(e2e.WaitEvent(
        "/cflogin/kskhdunit", [](const testsupport::SimEvent&) { return true; }, 60s))
        << e2e.LastWait() << "\n"
        << e2e.ProgramOutput();
    ASSERT_EQ(::kill(e2e.ProgramPid(), SIGTERM), 0);
    ASSERT_TRUE(e2e.WaitProgramExit(30s)) << e2e.LastWait();
  }
  EXPECT_FALSE(FilesBelow(std::string(kProgramFolder) + "/log").empty()) << "root's logs";
  EXPECT_TRUE(fs::exists(std::string(kStateFolder) + "/UserExamInfo.db")) << "root's copy of the database";
  EXPECT_EQ(Mode(kStateFolder), 0700);

  const std::string home1 = homes.File("tavropkg1"), home2 = homes.File("tavropkg2");
  const std::string pictures = home1 + "/.local/share/TavroWebExamSystem/tempImg";
  {
    testsupport::E2eFixture e2e(optionsFor("tavropkg1", home1));
    ASSERT_TRUE(e2e.ok()) << e2e.error();
    // The program folder as root delivered it: the account's runs must leave it so.
    const auto delivered = Snapshot(kProgramFolder);
    e2e.PageLogin();
    ASSERT_TRUE(e2e.StartProgram()) << e2e.error();
    ASSERT_TRUE(e2e.WaitPageResult("loaded", "main", 60s)) << e2e.LastWait() << "\n" << e2e.ProgramOutput();
    ASSERT_TRUE(e2e.WaitUntil(
        "the candidate's IM login", [&] { return !e2e.ImSession().empty(); }, 30s))
        << e2e.LastWait();

    // Every picture and folder seen while the face check runs is the account's alone. The
    // photograph's upload is held a moment, so that the picture is on disk while it is looked at.
    ASSERT_TRUE(e2e.sim().SetFault("/upload", {.mode = "delay", .delayMs = 1500, .count = 1}));
    std::set<std::string> seen, notPrivate;
    const std::string json = FaceCheck(e2e, [&] {
      std::error_code ec;
      for (auto it = fs::recursive_directory_iterator(pictures, ec); it != fs::recursive_directory_iterator();
           it.increment(ec)) {
        const int mode = Mode(it->path().string());
        const bool folder = it->is_directory(ec);
        if (!folder) seen.insert(it->path().string());
        if (mode >= 0 && mode != (folder ? 0700 : 0600))
          notPrivate.insert(it->path().string() + " " + std::to_string(mode));
      }
    });
    EXPECT_EQ(testsupport::JsonMember(json, "collectStatus"), "1") << json;
    const auto photo = testsupport::CloudObject(e2e.sim(), testsupport::JsonMember(json, "currentFaceId"));
    EXPECT_FALSE(photo.objectId.empty()) << "the face photograph was not uploaded: " << json;
    EXPECT_FALSE(seen.empty()) << "no picture was seen in " << pictures;
    EXPECT_TRUE(notPrivate.empty()) << *notPrivate.begin();
    EXPECT_EQ(Mode(pictures), 0700);
    // Sent, so gone.
    EXPECT_TRUE(e2e.WaitUntil(
        "the uploaded pictures deleted", [&] { return FilesBelow(pictures).empty(); }, 20s))
        << e2e.LastWait() << "\n"
        << FilesBelow(pictures).front();

    // The account's logs where the README's table says, the account's own.
    EXPECT_NE(e2e.ProgramLog("app.txt"), "");
    const std::string logs = home1 + "/.local/state/TavroWebExamSystem/log";
    EXPECT_EQ(e2e.LogDir(), logs + "/");
    for (const std::string& file : FilesBelow(logs)) EXPECT_EQ(Mode(file), 0600) << file;

    // Killed during an upload (the store answers only after 60 s): the picture stays behind...
    e2e.sim().SetFault("/upload", {.mode = "delay", .delayMs = 60000});
    const std::string monitor =
        R"({"enable":1,"internalTime":2000,"funconfig":{"examId":"examcode","type":"faceMonitor"}})";
    ASSERT_TRUE(e2e.PagePress("main", "OpenFaceMonitor", &monitor));
    std::vector<std::string> leftBehind;
    ASSERT_TRUE(e2e.WaitUntil(
        "a monitoring picture waiting for its upload",
        [&] {
          leftBehind = FilesBelow(pictures);
          return !leftBehind.empty();
        },
        30s))
        << e2e.LastWait();
    std::this_thread::sleep_for(1s);
    e2e.KillProgram();
    leftBehind = FilesBelow(pictures);
    ASSERT_FALSE(leftBehind.empty()) << "the killed run left no picture: nothing to clear";
    e2e.sim().ClearFaults();
    // ... and the next start clears it.
    ASSERT_TRUE(e2e.StartProgram()) << e2e.error();
    const size_t unitAsks = e2e.sim().Events("/cflogin/kskhdunit").size();
    ASSERT_TRUE(e2e.WaitUntil(
        "the start window of the second run", [&] { return e2e.sim().Events("/cflogin/kskhdunit").size() > unitAsks; },
        60s))
        << e2e.LastWait() << "\n"
        << e2e.ProgramOutput();
    for (const std::string& file : leftBehind) EXPECT_FALSE(fs::exists(file)) << "left from the killed run: " << file;
    e2e.KillProgram();
    EXPECT_EQ(Snapshot(kProgramFolder), delivered) << "the account wrote into the program folder";
  }
  const auto firstLogs = FilesBelow(home1 + "/.local/state/TavroWebExamSystem/log");
  EXPECT_FALSE(firstLogs.empty());

  // A second account after it: its own logs, and the first account's stay.
  {
    testsupport::E2eFixture e2e(optionsFor("tavropkg2", home2));
    ASSERT_TRUE(e2e.ok()) << e2e.error();
    const auto delivered = Snapshot(kProgramFolder);
    e2e.PageLogin();
    ASSERT_TRUE(e2e.StartProgram()) << e2e.error();
    ASSERT_TRUE(e2e.WaitPageResult("loaded", "main", 60s)) << e2e.LastWait() << "\n" << e2e.ProgramOutput();
    EXPECT_NE(e2e.ProgramLog("app.txt"), "");
    EXPECT_EQ(e2e.LogDir(), home2 + "/.local/state/TavroWebExamSystem/log/");
    ASSERT_EQ(::kill(e2e.ProgramPid(), SIGTERM), 0);
    int status = -1;
    EXPECT_TRUE(e2e.WaitProgramExit(30s, &status)) << e2e.LastWait();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Snapshot(kProgramFolder), delivered) << "the account wrote into the program folder";
  }
  EXPECT_EQ(FilesBelow(home1 + "/.local/state/TavroWebExamSystem/log"), firstLogs);

  // dpkg -r: nothing of the package's own stays, the institution's files do.
  ASSERT_EQ(Dpkg({"-r", "tavro-exam-client"}, &out), 0) << out;
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(kProgramFolder)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"UserExamInfo.db", "conf_ini", "config.ini", "face_check_config.ini",
                                         "settings.ini"}));
  for (const char* gone :
       {"/usr/bin/tavro-exam-client", "/usr/bin/tavro-exam-check", "/usr/share/doc/tavro-exam-client"})
    EXPECT_FALSE(fs::exists(gone)) << gone;
  EXPECT_TRUE(fs::exists(kStateFolder)) << "remove keeps root's state until purge";
  // dpkg -P: root's state goes too.
  ASSERT_EQ(Dpkg({"-P", "tavro-exam-client"}, &out), 0) << out;
  EXPECT_FALSE(fs::exists(kStateFolder));
  EXPECT_TRUE(fs::exists(std::string(kProgramFolder) + "/settings.ini")) << "purge removed the institution's files";
}
