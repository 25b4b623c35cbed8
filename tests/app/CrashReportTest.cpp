// Crash reporting of the real program: the test sends it SIGSEGV, the sender uploads the report
// to the simulator (over https, so with the screenshot) and starts the program again with
// "/restart"; a second crash right after that restart is reported, but the program is not started
// a third time. The sender's own steps against the simulator over http and https: the screenshot
// only over https, no secret in what it sends.
#include <gtest/gtest.h>

#include <QImage>
#include <rapidjson/document.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "common/Settings.h"
#include "platform/crash/CrashSender.h"
#include "support/SimFixture.h"
#include "support/TestSupport.h"
#include "support/XvfbFixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The program with its sender in a folder of the test's own, its settings pointing at the
// simulator ([crash] url, [update] server).
struct CrashInstall {
  testsupport::TempDir dir;
  testsupport::SimFixture sim{{.tls = true, .installDir = dir.path(), .args = {}}};
  std::string exe = dir.File("TavroWebExamSystem");
  std::string marker = "TAVRO_COMMON_APPDATA=" + dir.File("appdata");

  CrashInstall() {
    const std::string bin = testsupport::BinDir();
    for (const char* f : {"TavroWebExamSystem", "crash_sender", "libHwStamp.so", "dummy_cmd"})
      fs::copy_file(bin + f, dir.File(f));
    fs::create_directories(dir.File("runtime"));
    fs::permissions(dir.File("runtime"), fs::perms::owner_all);
    testsupport::WriteFile(dir.File("log.txt"), "the candidate's own log\n");
    // Orphans of the test (the restarted program) come back to it, so it can end them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  }
  ~CrashInstall() {
    for (int pid : Processes()) ::kill(pid, SIGKILL);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }

  pid_t Start() {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::chdir(dir.path().c_str());
      ::setenv("XDG_RUNTIME_DIR", dir.File("runtime").c_str(), 1);
      ::setenv("TAVRO_COMMON_APPDATA", dir.File("appdata").c_str(), 1);
      ::setenv("XDG_DESKTOP_DIR", dir.File("desktop").c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      // An AddressSanitizer build leaves these signals to the program's own handler.
      const char* given = std::getenv("ASAN_OPTIONS");
      std::string asan = given ? given : "";
      asan += std::string(asan.empty() ? "" : ":") + "handle_segv=0:handle_sigbus=0:handle_sigfpe=0";
      ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
      ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }

  // Every live process of this installation (its environment marker), zombies left out.
  std::vector<int> Processes(const std::string& withArgument = "") const {
    std::vector<int> found;
    for (auto& e : fs::directory_iterator("/proc")) {
      std::string name = e.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == ::getpid()) continue;
      std::string stat = testsupport::ReadFile(e.path().string() + "/stat");
      size_t close = stat.rfind(')');
      if (close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0) continue;
      std::string environ = testsupport::ReadFile(e.path().string() + "/environ");
      if (environ.find(marker + '\0') == std::string::npos) continue;
      std::string cmdline = testsupport::ReadFile(e.path().string() + "/cmdline");
      if (!withArgument.empty() && cmdline != exe + '\0' + withArgument + '\0') continue;
      found.push_back(std::stoi(name));
    }
    return found;
  }

  // The program reached its coordinator (the version check), so its handler is in place.
  bool Started(size_t nth) const { return sim.Events("/apis/apk/apkInfos.jspx").size() >= nth; }

  rapidjson::Document Reports() const {
    rapidjson::Document doc;
    doc.Parse(sim.Get("/sim/crash/reports").c_str());
    return doc;
  }
  size_t ReportCount() const {
    rapidjson::Document doc = Reports();
    return doc.IsArray() ? doc.Size() : 0;
  }
  size_t ReportFolders() const {
    size_t n = 0;
    for (auto& e : fs::directory_iterator(dir.File("appdata/crash")))
      n += e.path().filename().string().rfind("report-", 0) == 0;
    return n;
  }
  std::string SenderLog() const { return testsupport::ReadAllFiles(dir.File("log/")); }
};

TEST(CrashReport, ReportedAndRestartedOnceNeverInALoop) {
  testsupport::XvfbFixture xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  CrashInstall install;
  ASSERT_TRUE(install.sim.Running()) << install.sim.Error();

  pid_t first = install.Start();
  ASSERT_TRUE(testsupport::WaitFor([&] { return install.Started(1); }, 30s)) << install.SenderLog();
  ASSERT_EQ(::kill(first, SIGSEGV), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  // The handler ends the process the way the signal would have.
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);

  ASSERT_TRUE(testsupport::WaitFor([&] { return install.ReportCount() == 1; }, 15s)) << install.SenderLog();
  rapidjson::Document reports = install.Reports();
  const rapidjson::Value& report = reports[0];
  const rapidjson::Value& props = report["properties"];
  EXPECT_STREQ(props["AppName"].GetString(), "TavroWebExamSystem");
  EXPECT_STREQ(props["AppVersion"].GetString(), "4.0.0.24651");
  EXPECT_STREQ(props["SignalName"].GetString(), "SIGSEGV");
  EXPECT_STREQ(props["Signal"].GetString(), "11");
  EXPECT_STREQ(props["VideoCard"].GetString(), "nVidia GeForce 8600 GTS");
  EXPECT_STREQ(props["Pid"].GetString(), std::to_string(first).c_str());
  EXPECT_EQ(std::string(props["Time"].GetString()).size(), 19u);
  // The backtrace names the handler's frames in the program (backtrace_symbols_fd lines).
  std::string backtrace = report["backtrace"].GetString();
  EXPECT_EQ(backtrace.rfind("SIGSEGV (signal 11)\n", 0), 0u) << backtrace;
  EXPECT_GE(std::count(backtrace.begin(), backtrace.end(), '\n'), 3) << backtrace;
  EXPECT_NE(backtrace.find("TavroWebExamSystem("), std::string::npos) << backtrace;
  // The attached log and the desktop screenshot (a real PNG of the Xvfb screen).
  const rapidjson::Value& files = report["files"];
  ASSERT_TRUE(files.HasMember("log.txt"));
  EXPECT_EQ(files["log.txt"].GetUint64(), std::string("the candidate's own log\n").size());
  ASSERT_TRUE(files.HasMember("screenshot.png")) << install.SenderLog();
  QImage shot(QString::fromStdString(install.sim.DataDir() + "crash/1/screenshot.png"));
  EXPECT_EQ(shot.size(), QSize(1280, 800));
  // Uploaded: the report folder is gone from the client.
  EXPECT_TRUE(testsupport::WaitFor([&] { return install.ReportFolders() == 0; }, 5s));

  // Running again, with the restart argument, and as far as its coordinator.
  std::vector<int> restarted;
  ASSERT_TRUE(testsupport::WaitFor([&] { return (restarted = install.Processes("/restart")).size() == 1; }, 15s))
      << install.SenderLog();
  ASSERT_TRUE(testsupport::WaitFor([&] { return install.Started(2); }, 30s)) << install.SenderLog();

  // A second crash right after the restart: reported, not restarted.
  ASSERT_EQ(::kill(restarted[0], SIGSEGV), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return install.ReportCount() == 2; }, 15s)) << install.SenderLog();
  EXPECT_STREQ(install.Reports()[1]["properties"]["Pid"].GetString(), std::to_string(restarted[0]).c_str());
  ASSERT_TRUE(
      testsupport::WaitFor([&] { return install.SenderLog().find("restart:[0],reason:[") != std::string::npos; }, 5s))
      << install.SenderLog();
  // Nothing of the installation runs any more: no third program, no sender left behind.
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(install.Processes().empty()) << "a program or sender of the installation is still running\n"
                                           << install.SenderLog();
}

// An upload the platform refuses keeps the report on disk; a later start of the program sends it.
TEST(CrashReport, RefusedUploadIsSentByALaterStart) {
  testsupport::XvfbFixture xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  CrashInstall install;
  ASSERT_TRUE(install.sim.Running()) << install.sim.Error();
  ASSERT_TRUE(install.sim.SetFault("/crash/upload", {.mode = "status", .status = 500, .count = 1}));

  pid_t first = install.Start();
  ASSERT_TRUE(testsupport::WaitFor([&] { return install.Started(1); }, 30s)) << install.SenderLog();
  ASSERT_EQ(::kill(first, SIGSEGV), 0);
  ASSERT_EQ(::waitpid(first, nullptr, 0), first);
  ASSERT_TRUE(testsupport::WaitFor(
      [&] {
        return install.SenderLog().find("upload:[0],err:[curl_easy_getinfo status_code:500]") != std::string::npos;
      },
      15s))
      << install.SenderLog();

  // The candidate ends the restarted program and starts it again.
  std::vector<int> restarted;
  ASSERT_TRUE(testsupport::WaitFor([&] { return (restarted = install.Processes("/restart")).size() == 1; }, 15s));
  ASSERT_TRUE(testsupport::WaitFor([&] { return install.Started(2); }, 30s));
  ASSERT_EQ(::kill(restarted[0], SIGTERM), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return install.Processes("/restart").empty(); }, 20s));
  install.Start();
  ASSERT_TRUE(testsupport::WaitFor([&] { return install.ReportCount() == 1 && install.ReportFolders() == 0; }, 30s))
      << install.SenderLog();
  EXPECT_STREQ(install.Reports()[0]["properties"]["Pid"].GetString(), std::to_string(first).c_str());
  EXPECT_NE(install.SenderLog().find("upload:[1]"), std::string::npos) << install.SenderLog();
  // Sent once, not once per start.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(install.ReportCount(), 1u);
}

// The sender, in this process, with a report folder as the handler writes one and a log that holds
// secrets: over http the picture of the exam is never taken and the report's file list says so;
// over https it goes with the report. Neither way does a secret leave.
TEST(CrashSender, TheScreenshotOnlyOverHttpsAndNoSecretInTheReport) {
  testsupport::TempDir dir;
  testsupport::SimFixture sim{{.tls = true, .installDir = dir.path(), .args = {}}};
  ASSERT_TRUE(sim.Running()) << sim.Error();
  const std::string passPhrase = "quodvexbilant-of-this-unit", programKey = "K7xQ2mZp9L";
  testsupport::WriteFile(dir.File("settings.ini"), testsupport::ReadFile(dir.File("settings.ini")) +
                                                       "\n[store]\npass_phrase=" + passPhrase +
                                                       "\n[protect]\nprogram_key=" + programKey + "\n");
  common::Settings::Instance().LoadFrom(dir.wpath() + L"settings.ini");
  const std::string encKey = common::Settings::Instance().GetUtf8(L"services", L"enc_key", "");
  ASSERT_FALSE(encKey.empty());
  const std::string log =
      "login pwd=Passw0rd!&x=1 {\"password\":\"p@ss w&rd\",\"_token\":\"tok123\"}\n"
      "key " +
      encKey + " phrase " + passPhrase + " program " + programKey +
      "\n"
      "> Cookie: SIMSESSION=sess42; EXAMSID=exam42\r\n< set-cookie: exam_uid=uid42; Path=/\n";
  struct Case {
    std::string url;
    bool screenshot;
  } cases[] = {{sim.HttpBase() + "/crash/upload", false}, {sim.HttpsBase() + "/crash/upload", true}};
  size_t reports = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const std::string report = dir.File("report-" + std::to_string(reports) + "/");
    fs::create_directories(report);
    testsupport::WriteFile(report + "properties.txt", "AppName=TavroWebExamSystem\nSignal=11\n");
    testsupport::WriteFile(report + "backtrace.txt", "SIGSEGV (signal 11)\n");
    testsupport::WriteFile(report + "files.txt", "log.txt\tlog.file\n");
    testsupport::WriteFile(report + "log.txt", log);
    crash::SenderOptions options;
    options.reportDir = report;
    options.url = c.url;
    options.screenshot = true;
    int taken = 0;
    EXPECT_EQ(crash::CrashSender::Run(options,
                                      [&](const std::string& path) {
                                        ++taken;
                                        testsupport::WriteFile(path, "\x89PNG picture of the exam");
                                        return true;
                                      }),
              0)
        << testsupport::ReadAllFiles(dir.File("log/"));
    ASSERT_TRUE(testsupport::WaitFor([&] { return sim.Events("/crash/upload").size() == reports + 1; }, 5s));
    ++reports;
    const std::string stored = sim.DataDir() + "crash/" + std::to_string(reports) + "/";
    EXPECT_EQ(taken, c.screenshot ? 1 : 0) << "the picture is taken only when it can go over https";
    EXPECT_EQ(fs::exists(stored + "screenshot.png"), c.screenshot);
    const std::string files = testsupport::ReadFile(stored + "files.txt");
    EXPECT_EQ(files.find("screenshot.png\tleft out: the report would go over plain http\n") != std::string::npos,
              !c.screenshot)
        << files;
    const std::string sent = testsupport::ReadAllFiles(stored);
    ASSERT_NE(sent.find("login pwd=&x=1"), std::string::npos) << sent;
    EXPECT_NE(sent.find("> Cookie:\r\n< set-cookie:\n"), std::string::npos) << sent;
    for (const std::string& secret :
         {std::string("Passw0rd!"), std::string("p@ss w&rd"), std::string("tok123"), encKey, passPhrase, programKey,
          std::string("sess42"), std::string("exam42"), std::string("uid42")})
      EXPECT_EQ(sent.find(secret), std::string::npos) << secret;
    EXPECT_FALSE(fs::exists(report)) << "sent, so removed";
  }
  common::Settings::Instance().LoadFrom(L"");
}

}  // namespace
