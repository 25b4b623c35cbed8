#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/os/Os.h"
#include "platform/os/SingleInstanceLock.h"
#include "support/TestSupport.h"
#include "support/XvfbFixture.h"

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
    // The environment check stays off: these runs are about the program, not this machine.
    testsupport::WriteFile(dir.File("settings.ini"), "[start]\nenvironment_check=0\n");
    fs::create_directories(dir.File("runtime"));
    fs::permissions(dir.File("runtime"), fs::perms::owner_all);
  }

  // Environment changes for the program on top of its own folders (nullopt: unset).
  std::vector<std::pair<std::string, std::optional<std::string>>> env;

  // Runs it with its own runtime and application-data folders. Returns the exit code; a program
  // still running after limit gets SIGTERM (terminated is set) and its exit code is returned;
  // -1 when it did not end even then, -2 when a signal ended it. ready, when given, is asked
  // while the program runs: SIGTERM goes out as soon as it says true.
  int Run(std::chrono::seconds limit = std::chrono::seconds(30), bool* terminated = nullptr,
          std::function<bool()> ready = nullptr) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);  // the program's group: its helpers stay in it (see LeftBehind)
      ::setenv("XDG_RUNTIME_DIR", dir.File("runtime").c_str(), 1);
      ::setenv("TAVRO_COMMON_APPDATA", dir.File("appdata").c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::setenv("XDG_DESKTOP_DIR", dir.File("desktop").c_str(), 1);  // never the real desktop
      int out = ::open(dir.File("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (out >= 0) ::dup2(out, 1);
      for (const auto& [name, value] : env) {
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
      }
      ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::setpgid(pid, pid);  // also here: the first scan may come before the child's own call
    group = pid;
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (terminated && !*terminated && ready && ready()) deadline = std::chrono::steady_clock::now();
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

  // The process group of the last run: the program and whatever it started.
  pid_t group = 0;

  // Processes still alive of this installation's run, as "pid cmdline" lines: those that
  // inherited its environment (an autolaunched bus, a helper) and those in the program's process
  // group (the engine's helpers blank their environment when they set their process title).
  std::string LeftBehind() const {
    const std::string marker = std::string("TAVRO_COMMON_APPDATA=") + dir.File("appdata");
    std::string found;
    for (auto& e : fs::directory_iterator("/proc")) {
      std::string name = e.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == ::getpid()) continue;
      bool ours = group > 0 && ::getpgid(std::stoi(name)) == group;
      std::string environ = ours ? std::string() : testsupport::ReadFile(e.path().string() + "/environ");
      for (size_t p = 0; !ours && p < environ.size();) {
        size_t end = environ.find('\0', p);
        if (end == std::string::npos) end = environ.size();
        ours = environ.compare(p, end - p, marker) == 0;
        p = end + 1;
      }
      if (!ours) continue;
      std::string cmd = testsupport::ReadFile(e.path().string() + "/cmdline");
      if (cmd.empty()) continue;  // a zombie or gone meanwhile
      std::replace(cmd.begin(), cmd.end(), '\0', ' ');
      found += name + " " + cmd + "\n";
    }
    return found;
  }

  // Waits until nothing of the run is left (the engine's helpers end once the program's side of
  // their sockets is gone, a moment after the program); returns what is left after limit.
  std::string WaitNothingLeft(std::chrono::seconds limit = std::chrono::seconds(10)) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string left;
    while (!(left = LeftBehind()).empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return left;
  }

  std::string Logs() const {
    std::string all;
    if (!fs::exists(dir.File("log"))) return all;
    for (auto& e : fs::directory_iterator(dir.File("log")))
      all += e.path().filename().string() + "\n" + testsupport::ReadFile(e.path());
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
  if (saved.empty()) ::unsetenv("XDG_RUNTIME_DIR");
  else ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);

  EXPECT_EQ(inst.Run(std::chrono::seconds(10)), 0);
  EXPECT_EQ(inst.Logs().find("InitInstance"), std::string::npos) << inst.Logs();
  // The debug switches are read (and created) before the instance check.
  EXPECT_TRUE(fs::exists(inst.dir.File("appdata/debug_level.ini")));
}

// No runtime folder: the lock falls back to a private folder under $TMPDIR, and a second copy
// still finds the first one there.
TEST(App, SecondInstanceIsFoundWithoutARuntimeFolder) {
  Installation inst;
  const std::vector<std::pair<std::string, std::optional<std::string>>> env = {
      {"XDG_RUNTIME_DIR", inst.dir.File("no-such-folder")}, {"TMPDIR", inst.dir.File("tmp")}};
  fs::create_directories(inst.dir.File("tmp"));
  std::map<std::string, std::string> saved;
  for (const auto& [name, value] : env) {
    saved[name] = os::GetEnv(name);
    ::setenv(name.c_str(), value->c_str(), 1);
  }
  os::SingleInstanceLock first("TavroWebExamSystem.exe");
  ASSERT_EQ(first.Acquire(), os::SingleInstanceLock::Result::Acquired) << first.Error();
  for (const auto& [name, value] : saved) {
    if (value.empty()) ::unsetenv(name.c_str());
    else ::setenv(name.c_str(), value.c_str(), 1);
  }
  inst.env = env;
  EXPECT_EQ(inst.Run(std::chrono::seconds(10)), 0);
  EXPECT_EQ(inst.Logs().find("InitInstance"), std::string::npos) << inst.Logs();
}

// A lock that cannot be set up (the fallback folder can be written by anybody) is an error: it
// is logged and shown, and the program does not start. The prompt waits for the candidate; a
// termination signal still ends the program through its normal return.
TEST(App, LockFailureIsLoggedAndShownAndSigtermEndsThePrompt) {
  Installation inst;
  const std::string fallback = inst.dir.File("tmp/TavroWebExamSystem-") + std::to_string(::geteuid());
  fs::create_directories(fallback);
  ::chmod(fallback.c_str(), 0777);
  inst.env = {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", inst.dir.File("tmp")}};
  bool terminated = false;
  auto promptUp = [&] { return inst.Logs().find("can be written by other users") != std::string::npos; };
  auto started = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::time_point> seen;
  EXPECT_EQ(inst.Run(std::chrono::seconds(20), &terminated,
                     [&] {
                       // Logged, and still up a second later: the prompt is waiting for the candidate.
                       if (!seen && promptUp()) seen = std::chrono::steady_clock::now();
                       return seen && std::chrono::steady_clock::now() - *seen > std::chrono::seconds(1);
                     }),
            1);
  EXPECT_TRUE(terminated);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  std::string logs = inst.Logs();
  EXPECT_NE(logs.find("fun:[CTavroWebExamSystemApp::InitInstance],err:["), std::string::npos) << logs;
  EXPECT_NE(logs.find(fallback), std::string::npos) << logs;
  EXPECT_EQ(logs.find("InitInstance],path:["), std::string::npos) << "the program must not start: " << logs;
}

TEST(App, FirstInstanceWaitsForTheCandidateAndEndsCleanlyOnSigterm) {
  Installation inst;
  // Nobody answers the first window, so the program is still running when SIGTERM asks it to
  // end; it then leaves through its exit procedure.
  bool terminated = false;
  EXPECT_EQ(inst.Run(std::chrono::seconds(3), &terminated), 0);
  EXPECT_TRUE(terminated);
  EXPECT_NE(inst.Logs().find("fun:[CTavroWebExamSystemApp::InitInstance],err:[exit]"), std::string::npos)
      << inst.Logs();
  EXPECT_NE(inst.Logs().find("fun:[CTavroWebExamSystemApp::InitInstance],path:["), std::string::npos) << inst.Logs();
  // Nothing the program started outlives it (a session bus it autolaunched, a helper).
  EXPECT_EQ(inst.WaitNothingLeft(), "") << "left behind 10 s after the program ended";
  std::string ini = testsupport::ReadFile(inst.dir.File("appdata/debug_level.ini"));
  EXPECT_NE(ini.find("[DEBUG_LEVEL]"), std::string::npos);
  EXPECT_NE(ini.find("easemob_level=0"), std::string::npos);
  EXPECT_NE(ini.find("output_level=0"), std::string::npos);
}

// The browser engine (its helper processes) comes up while the first window waits for the
// candidate, so the exam page later does not wait for it, and it goes down with the program.
TEST(App, TheBrowserEngineStartsBehindTheFirstWindowAndEndsWithTheProgram) {
  Installation inst;
  bool terminated = false, engine = false;
  std::string seen;
  // Ends as soon as the engine is seen; the limit is for a loaded sanitizer run, where the first
  // window and the engine's helper process take many seconds.
  const int code = inst.Run(std::chrono::seconds(60), &terminated, [&] {
    seen = inst.LeftBehind();
    engine = seen.find("QtWebEngineProcess") != std::string::npos;
    return engine;
  });
  const bool started = inst.Logs().find("InitInstance],path:[") != std::string::npos;
  EXPECT_TRUE(engine) << (!terminated ? "the program ended by itself (status " + std::to_string(code) + ") before "
                                      : "the program was still running after 60 s, ")
                      << (started ? "its start was logged (the windows come next), "
                                  : "nothing of its start was logged, ")
                      << "and no engine process came; its processes:\n"
                      << seen << inst.Logs();
  EXPECT_TRUE(terminated) << "the program ended by itself, status " << code;
  EXPECT_EQ(inst.WaitNothingLeft(), "") << "left behind 10 s after the program ended";
}

namespace {

// The visible top-level windows of the display, as "name WxH" lines (xdotool).
std::vector<std::pair<std::string, std::pair<int, int>>> VisibleWindows(std::vector<std::string>* ids) {
  std::vector<std::pair<std::string, std::pair<int, int>>> windows;
  std::string list;
  testsupport::XvfbFixture::Run({"xdotool", "search", "--onlyvisible", "--name", ""}, &list);
  std::istringstream in(list);
  std::string id;
  while (in >> id) {
    std::string name, geometry;
    testsupport::XvfbFixture::Run({"xdotool", "getwindowname", id}, &name);
    testsupport::XvfbFixture::Run({"xdotool", "getwindowgeometry", "--shell", id}, &geometry);
    int w = 0, h = 0;
    size_t pw = geometry.find("WIDTH="), ph = geometry.find("HEIGHT=");
    if (pw != std::string::npos) w = std::atoi(geometry.c_str() + pw + 6);
    if (ph != std::string::npos) h = std::atoi(geometry.c_str() + ph + 7);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    windows.push_back({name, {w, h}});
    if (ids) ids->push_back(id);
  }
  return windows;
}

}  // namespace

// The real program on a real X display: the candidate passes the input check, the unit's
// database cannot be opened, and the "访问数据库失败！" prompt (no owner window) is up when SIGTERM
// arrives. The program ends through its exit procedure at once; nobody has to click OK.
TEST(App, SigtermEndsTheProgramUnderAPromptWithoutOwner) {
  testsupport::XvfbFixture xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  Installation inst;
  const std::string bin = testsupport::BinDir();
  fs::copy_file(bin + "libHwStamp.so", inst.dir.File("libHwStamp.so"));
  fs::copy_file(bin + "dummy_cmd", inst.dir.File("dummy_cmd"));
  fs::create_directories(inst.dir.File("models"));
  testsupport::WriteFile(inst.dir.File("UserExamInfo.db"), std::string(4096, '\x5a'));  // not a database
  inst.env = {{"QT_QPA_PLATFORM", "xcb"}};

  enum class Step { kInputCheck, kPrompt } step = Step::kInputCheck;
  auto lastClick = std::chrono::steady_clock::time_point{};
  std::optional<std::chrono::steady_clock::time_point> promptSince;
  bool terminated = false;
  int code = inst.Run(std::chrono::seconds(40), &terminated, [&] {
    std::vector<std::string> ids;
    auto windows = VisibleWindows(&ids);
    bool prompt = false;
    for (size_t i = 0; i < windows.size(); ++i) {
      const auto& [name, size] = windows[i];
      if (name == "HintUI") prompt = true;
      // The input check's error view: "继续考试" is the left one of the two buttons at the
      // bottom (layout 600x320, button centre 224,263, scaled with the window).
      if (step == Step::kInputCheck && name == "TavroWebExamSystem" && size.first > 0 &&
          std::chrono::steady_clock::now() - lastClick > std::chrono::seconds(1)) {
        double scale = size.first / 600.0;
        testsupport::XvfbFixture::Run({"xdotool", "mousemove", "--window", ids[i], std::to_string(int(224 * scale)),
                                       std::to_string(int(263 * scale)), "click", "1"});
        lastClick = std::chrono::steady_clock::now();
      }
    }
    if (prompt && !promptSince) {
      step = Step::kPrompt;
      promptSince = std::chrono::steady_clock::now();
    }
    // Up for a second and the store's failure logged: the candidate is looking at the prompt.
    return promptSince && std::chrono::steady_clock::now() - *promptSince > std::chrono::seconds(1) &&
           inst.Logs().find("is not a database") != std::string::npos;
  });
  ASSERT_TRUE(promptSince) << "the prompt never came up: " << inst.Logs();
  EXPECT_TRUE(terminated);
  EXPECT_EQ(code, 1) << "the start failed at the store: " << inst.Logs();
  EXPECT_NE(inst.Logs().find("fun:[CTavroWebExamSystemApp::InitInstance],err:[exit]"), std::string::npos)
      << inst.Logs();
  EXPECT_EQ(inst.WaitNothingLeft(), "") << "left behind 10 s after the program ended";
}

namespace {

// State letter of a process ("R", "S", "Z", ...), or "" when it is gone.
std::string ProcessState(pid_t pid) {
  std::string stat = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() ? "" : stat.substr(paren + 2, 1);
}

}  // namespace

// A test process that dies without running its destructors (a crash, CTest's time-out kill)
// takes the X server of its fixture with it: nothing of a test outlives it.
TEST(Harness, XvfbDiesWithItsTest) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t test = ::fork();
  if (test == 0) {
    ::close(fds[0]);
    testsupport::XvfbFixture xvfb;
    char ok = xvfb.ok() ? 1 : 0;
    if (::write(fds[1], &ok, 1) != 1) ::_exit(1);
    ::pause();  // killed by the parent
    ::_exit(0);
  }
  ::close(fds[1]);
  char ok = 0;
  ASSERT_EQ(::read(fds[0], &ok, 1), 1);
  ::close(fds[0]);
  ASSERT_EQ(ok, 1);
  pid_t server = 0;
  for (auto& e : fs::directory_iterator("/proc")) {
    std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string status = testsupport::ReadFile(e.path().string() + "/status");
    if (status.find("\nPPid:\t" + std::to_string(test) + "\n") != std::string::npos) server = std::stoi(name);
  }
  ASSERT_GT(server, 0) << "the fixture's Xvfb was not found";
  ::kill(test, SIGKILL);
  ::waitpid(test, nullptr, 0);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string state = ProcessState(server);
  while ((state != "" && state != "Z") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    state = ProcessState(server);
  }
  EXPECT_TRUE(state == "" || state == "Z") << "Xvfb " << server << " still running, state " << state;
  if (state != "" && state != "Z") ::kill(server, SIGKILL);
}

// The desktop entry comes with every start (again after the candidate deleted it), and the
// internet settings are in the hives; a desktop folder that cannot take it changes nothing else.
TEST(App, DesktopEntryAtEveryStartAndNothingElseWithoutADesktop) {
  Installation inst;
  fs::create_directories(inst.dir.File("desktop"));
  const std::string entry = inst.dir.File("desktop/考试客户端.desktop");
  for (int start = 0; start < 2; ++start) {
    bool terminated = false;
    EXPECT_EQ(inst.Run(std::chrono::seconds(20), &terminated, [&] { return fs::exists(entry); }), 0);
    std::string text = testsupport::ReadFile(entry);
    EXPECT_NE(text.find("\nExec=" + inst.exe + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nName=考试客户端\n"), std::string::npos) << text;
    fs::remove(entry);
  }
  std::string hive = testsupport::ReadFile(inst.dir.File("appdata/HKEY_CURRENT_USER.hive"));
  EXPECT_NE(hive.find("ZoneMap]\nAutoDetect=dword:00000000\n"), std::string::npos) << hive;

  // The desktop "folder" is a file: no entry anywhere, and the start is the same as before.
  fs::remove_all(inst.dir.File("desktop"));
  testsupport::WriteFile(inst.dir.File("desktop"), "not a folder");
  fs::remove(inst.dir.File("appdata/HKEY_CURRENT_USER.hive"));
  bool terminated = false;
  EXPECT_EQ(inst.Run(std::chrono::seconds(20), &terminated,
                     [&] { return fs::exists(inst.dir.File("appdata/HKEY_CURRENT_USER.hive")); }),
            0);
  EXPECT_EQ(testsupport::ReadFile(inst.dir.File("desktop")), "not a folder");
  EXPECT_EQ(testsupport::ReadFile(inst.dir.File("appdata/HKEY_CURRENT_USER.hive")), hive);
  EXPECT_NE(inst.Logs().find("fun:[CTavroWebExamSystemApp::InitInstance],err:[exit]"), std::string::npos)
      << inst.Logs();
  // This installation has no crash sender: crash reporting says so on stdout, the start goes on.
  EXPECT_NE(testsupport::ReadFile(inst.dir.File("stdout.txt"))
                .find("crash reporting: no sender program at " + inst.dir.File("crash_sender") + "\n"),
            std::string::npos);
}

namespace {

struct Ran {
  int status = -1;
  std::string out, err;
};

// Runs the program with arguments and an environment of its own folders plus changes (nullopt:
// unset); its stdout and stderr.
Ran RunProgram(const Installation& inst, const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::optional<std::string>>>& env) {
  Ran ran;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("XDG_RUNTIME_DIR", inst.dir.File("runtime").c_str(), 1);
    ::setenv("TAVRO_COMMON_APPDATA", inst.dir.File("appdata").c_str(), 1);
    ::setenv("XDG_STATE_HOME", inst.dir.File("state").c_str(), 1);
    for (const auto& [name, value] : env) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    int out = ::open(inst.dir.File("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(inst.dir.File("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(inst.exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(inst.exe.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ran.err = "did not end within 20 s";
      return ran;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ran.out = testsupport::ReadFile(inst.dir.File("out.txt"));
  ran.err = testsupport::ReadFile(inst.dir.File("err.txt"));
  return ran;
}

}  // namespace

// What the program answers before anything starts: --help and --version on stdout, status 0,
// nothing written anywhere (no debug switches file, no log); without a desktop one line that says
// so on stderr and status 1 (Qt used to abort it with status 134), in the locale's language.
TEST(App, HelpVersionAndNoDesktopAreAnsweredBeforeAnythingStarts) {
  Installation inst;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    int status;
    std::string out, err;  // parts that must be there ("" : empty)
  } cases[] = {
      {"--help",
       {"--help"},
       {{"LANG", "C.UTF-8"}, {"LC_ALL", std::nullopt}},
       0,
       "Usage: TavroWebExamSystem [--help] [--version]",
       ""},
      {"-h in Chinese", {"-h"}, {{"LC_ALL", "zh_CN.UTF-8"}}, 0, "用法：TavroWebExamSystem", ""},
      {"--version", {"--version"}, {}, 0, "TavroWebExamSystem 4.0.0.24651\n", ""},
      {"no DISPLAY",
       {},
       {{"DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}, {"LC_ALL", "C.UTF-8"}},
       1,
       "",
       "TavroWebExamSystem: needs a graphical desktop: DISPLAY is not set."},
      {"an X display nobody serves",
       {},
       {{"DISPLAY", ":987"}, {"QT_QPA_PLATFORM", "xcb"}, {"LC_ALL", "zh_CN.UTF-8"}},
       1,
       "",
       "需要图形桌面才能运行：无法连接 X 显示 :987"},
  };
  for (const Case& c : cases) {
    Ran ran = RunProgram(inst, c.args, c.env);
    EXPECT_EQ(ran.status, c.status) << c.what << "\n" << ran.err;
    if (c.out.empty()) EXPECT_EQ(ran.out, "") << c.what;
    else EXPECT_NE(ran.out.find(c.out), std::string::npos) << c.what << ": " << ran.out;
    if (c.err.empty()) EXPECT_EQ(ran.err, "") << c.what;
    else EXPECT_NE(ran.err.find(c.err), std::string::npos) << c.what << ": " << ran.err;
    EXPECT_FALSE(fs::exists(inst.dir.File("appdata"))) << c.what << ": something started";
    EXPECT_FALSE(fs::exists(inst.dir.File("log"))) << c.what;
    EXPECT_FALSE(fs::exists(inst.dir.File("state"))) << c.what;
  }
}
