// Escape attempts against the real program, locked, with the exam page up, on a desktop with
// openbox (its default bindings): each row is one attempt (keys, a window-manager request,
// another program's window) and what must hold afterwards: the exam window mapped, full screen,
// on top of every viewable window, the active window; the program running. For key rows the
// window manager must not even have acted: the program's guard logs every counter-measure it
// takes to hook.txt, and a key that reached openbox leaves one there.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

#include "support/E2eFixture.h"
#include "support/XvfbFixture.h"

using testsupport::E2eFixture;
using testsupport::XvfbFixture;
using namespace std::chrono_literals;

extern char** environ;

namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 800;

std::string Output(const std::vector<std::string>& argv) {
  std::string out;
  XvfbFixture::Run(argv, &out);
  return out;
}

std::vector<std::string> Ids(const std::string& text) {
  static const std::regex id("0x[0-9a-fA-F]+");
  std::vector<std::string> ids;
  for (std::sregex_iterator it(text.begin(), text.end(), id), end; it != end; ++it) ids.push_back(it->str());
  return ids;
}

int Number(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

// One look at the desktop from outside, through xprop and xwininfo as any client could.
struct Desk {
  bool examViewable = false, examFullScreen = false, examOnTop = false, examActive = false;
  std::string exam, top, active;
  std::string Describe() const {
    return "exam " + exam + (examViewable ? " viewable" : " unmapped") + (examFullScreen ? " full-screen" : " not-full") +
           " top=" + top + " active=" + active;
  }
  bool Holds() const { return examViewable && examFullScreen && examOnTop && examActive; }
};

Desk Look(pid_t program) {
  Desk d;
  std::vector<std::string> stacking = Ids(Output({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}));
  std::vector<std::string> active = Ids(Output({"xprop", "-root", "_NET_ACTIVE_WINDOW"}));
  d.active = active.empty() ? "" : active[0];
  for (const std::string& w : stacking) {
    std::string info = Output({"xwininfo", "-id", w});
    if (info.find("Map State: IsViewable") == std::string::npos) continue;
    d.top = w;  // bottom to top: the last viewable one is on top
    std::string pid = Output({"xprop", "-id", w, "_NET_WM_PID"});
    bool ours = Number(pid, "= ") == program;
    bool full = Number(info, "Absolute upper-left X:") == 0 && Number(info, "Absolute upper-left Y:") == 0 &&
                Number(info, "Width:") == kScreenWidth && Number(info, "Height:") == kScreenHeight;
    if (ours && full) {
      d.exam = w;
      d.examViewable = true;
      d.examFullScreen = true;
    }
  }
  auto same = [](const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && std::strtoul(a.c_str(), nullptr, 16) == std::strtoul(b.c_str(), nullptr, 16);
  };
  d.examOnTop = same(d.top, d.exam);
  d.examActive = same(d.active, d.exam);
  return d;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Starts a program with the environment of another process (its /proc entry), or the test's own.
pid_t Spawn(const std::vector<std::string>& args, pid_t environmentOf = 0) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  std::vector<char*> envp;
  if (environmentOf > 0) {
    std::string raw = testsupport::ReadFile("/proc/" + std::to_string(environmentOf) + "/environ");
    for (size_t at = 0; at < raw.size();) {
      size_t end = raw.find('\0', at);
      if (end == std::string::npos) end = raw.size();
      env.push_back(raw.substr(at, end - at));
      at = end + 1;
    }
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  pid_t pid = -1;
  return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environmentOf > 0 ? envp.data() : environ) == 0
             ? pid
             : -1;
}

struct Attempt {
  std::string name;
  std::vector<std::vector<std::string>> commands;  // "{exam}" stands for the exam window's id
  bool key;  // the window manager must not act at all (no counter-measure needed)
};

std::vector<Attempt> Attempts() {
  auto key = [](const char* combo) { return Attempt{combo, {{"xdotool", "key", combo}}, true}; };
  return {
      key("alt+Tab"), key("alt+shift+Tab"), key("ctrl+alt+Tab"), key("alt+Escape"), key("alt+space"), key("ctrl+alt+Left"), key("ctrl+alt+Right"), key("shift+alt+Right"), key("super+d"),
      key("super+F2"), key("super+1"), key("Print"), key("alt+Print"), key("ctrl+Escape"), key("Escape"),
      key("alt+F4"),  // last of the keys: where it reaches openbox it closes the exam
      {"wmctrl -k on", {{"wmctrl", "-k", "on"}}, false},
      {"wmctrl -s 1", {{"wmctrl", "-s", "1"}}, false},
      {"windowminimize", {{"xdotool", "windowminimize", "{exam}"}}, false},
      {"windowmove", {{"xdotool", "windowmove", "{exam}", "200", "150"}}, false},
      {"windowsize", {{"xdotool", "windowsize", "{exam}", "400", "300"}}, false},
      {"windowunmap", {{"xdotool", "windowunmap", "{exam}"}}, false},
      {"Alt+drag",
       {{"xdotool", "mousemove", "640", "400", "keydown", "alt", "mousedown", "1", "mousemove", "300", "200",
         "mouseup", "1", "keyup", "alt"}},
       false},
  };
}

class Escape : public ::testing::Test {
 protected:
  // Starts the program and waits for the exam page in the locked exam window.
  void StartLocked() {
    ASSERT_TRUE(e2e.ok()) << e2e.error();
    ASSERT_TRUE(e2e.PageLogin());
    ASSERT_TRUE(e2e.StartProgram()) << e2e.error();
    ASSERT_TRUE(e2e.WaitPageResult("loaded", "main", 90s)) << e2e.LastWait() << "\n" << e2e.ProgramOutput();
    ASSERT_TRUE(e2e.WaitUntil("the locked exam window", [&] { return Look(e2e.ProgramPid()).Holds(); }, 20s))
        << e2e.LastWait() << "\n" << Look(e2e.ProgramPid()).Describe();
  }

  // Runs one attempt; true when the exam window holds afterwards. *measures: how many
  // counter-measures the guard logged meanwhile.
  bool Try(const Attempt& a, size_t* measures) {
    std::string exam = Look(e2e.ProgramPid()).exam;
    size_t before = Count(e2e.ProgramLog("hook.txt"), "measure:[");
    for (std::vector<std::string> command : a.commands) {
      for (std::string& arg : command) {
        if (arg == "{exam}") arg = exam;
      }
      EXPECT_EQ(XvfbFixture::Run(command), 0) << a.name;
      if (a.key) XvfbFixture::Run({"xdotool", "key", "Escape"});  // closes a menu openbox opened
    }
    bool held = e2e.WaitUntil(a.name, [&] { return Look(e2e.ProgramPid()).Holds(); }, 5s);
    // A counter-measure comes within a few milliseconds of the window manager's act.
    e2e.WaitUntil("settled", [] { return false; }, 300ms);
    *measures = Count(e2e.ProgramLog("hook.txt"), "measure:[") - before;
    return held;
  }

  E2eFixture e2e;
};

}  // namespace

TEST_F(Escape, EveryAttemptLeavesTheExamWindowInPlace) {
  ASSERT_NO_FATAL_FAILURE(StartLocked());
  for (const Attempt& a : Attempts()) {
    SCOPED_TRACE(a.name);
    size_t measures = 0;
    EXPECT_TRUE(Try(a, &measures)) << Look(e2e.ProgramPid()).Describe();
    if (a.key) {
      EXPECT_EQ(measures, 0u) << "the window manager acted on it";
    }
    ASSERT_TRUE(e2e.ProgramRunning());
  }
  // A terminal another client starts: it comes up below the exam window and never keeps the focus.
  pid_t terminal = Spawn({"xterm", "-geometry", "80x24+50+50", "-title", "terminal"});
  ASSERT_GT(terminal, 0);
  EXPECT_TRUE(e2e.WaitUntil("the terminal mapped", [&] {
    return Output({"xdotool", "search", "--name", "^terminal$"}).find_first_of("0123456789") != std::string::npos;
  }, 10s)) << e2e.LastWait();
  EXPECT_TRUE(e2e.WaitUntil("exam window over the terminal", [&] { return Look(e2e.ProgramPid()).Holds(); }, 5s))
      << Look(e2e.ProgramPid()).Describe();
  ::kill(terminal, SIGTERM);
  ::waitpid(terminal, nullptr, 0);
  // A second start of the program leaves the first one and its lock alone.
  pid_t second = Spawn({e2e.InstallDir() + "TavroWebExamSystem"}, e2e.ProgramPid());
  ASSERT_GT(second, 0);
  int status = 0;
  bool ended = e2e.WaitUntil("the second instance gone", [&] { return ::waitpid(second, &status, WNOHANG) == second; }, 30s);
  if (!ended) {
    ::kill(second, SIGKILL);
    ::waitpid(second, nullptr, 0);
  }
  EXPECT_TRUE(e2e.WaitUntil("the lock after a second start", [&] { return Look(e2e.ProgramPid()).Holds(); }, 5s))
      << Look(e2e.ProgramPid()).Describe();
  EXPECT_TRUE(e2e.ProgramRunning());
  e2e.Screenshot("after-escape-table");
}

// The same table with the active grab switched off (test switch): the passive grabs, the filter
// and the guard alone. Every attempt still ends with the window in place (the guard), but openbox
// acts on the combinations it holds first; the rows it acted on are printed for the README's
// comparison, and Alt+F4 must be among them: the passive grabs can never take it from openbox,
// whose close request ends the exam.
TEST_F(Escape, WithoutTheActiveGrabOpenboxActsOnItsOwnBindings) {
  // The installation's switch (the program reads no switch of its environment).
  testsupport::WriteFile(e2e.InstallDir() + "settings.ini",
                         testsupport::ReadFile(e2e.InstallDir() + "settings.ini") + "\r\n[lock]\r\nactive_grab=0\r\n");
  ASSERT_NO_FATAL_FAILURE(StartLocked());
  std::string lost;
  for (const Attempt& a : Attempts()) {
    SCOPED_TRACE(a.name);
    if (!a.key) continue;
    size_t measures = 0;
    bool held = Try(a, &measures);
    // openbox's close request ends the program through its exit procedure, which takes a while
    // (longer under the sanitizers): that row waits for the end.
    if (a.name == "alt+F4") e2e.WaitUntil("the exam closed", [&] { return !e2e.ProgramRunning(); }, 30s);
    if (!e2e.ProgramRunning()) {
      lost += " " + a.name + "(closed the exam)";
      break;
    }
    EXPECT_TRUE(held) << Look(e2e.ProgramPid()).Describe();
    if (measures > 0) lost += " " + a.name;
  }
  std::printf("keys openbox acted on without the active grab:%s\n", lost.c_str());
  // openbox holds Alt+F4 as a passive grab, so without the active grab it closes the exam.
  EXPECT_NE(lost.find("alt+F4(closed the exam)"), std::string::npos) << lost;
}

// The float button switches the lock off: the window manager has its keys again (a desktop
// switch happens) and nothing puts the desktop back; switched on again, the lock holds.
TEST_F(Escape, TheFloatButtonGivesTheKeysBackToTheWindowManager) {
  ASSERT_NO_FATAL_FAILURE(StartLocked());
  ASSERT_TRUE(e2e.PagePress("main", "OpenScreenCutting"));
  ASSERT_TRUE(e2e.WaitUntil("the float button", [&] {
    return Output({"xdotool", "search", "--name", "."}).size() > 0 &&
           e2e.ScreenPixel(200, 25) != e2e.ScreenPixel(200, 300);
  }, 20s)) << e2e.LastWait();
  // "切出". The pixel test above can pass on the page's own bar before the button takes clicks;
  // a click that came too early changed nothing and is made again.
  // The start already released the lock of an earlier window: only a new release line counts.
  const size_t releasesBefore = Count(e2e.ProgramLog("hook.txt"), "ReleaseWindowLock");
  bool released = false;
  for (int attempt = 0; attempt < 4 && !released; ++attempt) {
    ASSERT_TRUE(e2e.Click(200, 25));
    released = e2e.WaitUntil("the lock released", [&] {
      return Count(e2e.ProgramLog("hook.txt"), "ReleaseWindowLock") > releasesBefore;
    }, 5s);
  }
  ASSERT_TRUE(released) << e2e.LastWait() << "\n" << e2e.ProgramLog("hook.txt");
  // A fully parallel run once saw the first key after the release change nothing (cause not
  // found; the release line had been written); the key is pressed again
  // a few times, which still fails when the lock keeps the keys.
  bool switched = false;
  for (int attempt = 0; attempt < 3 && !switched; ++attempt) {
    ASSERT_EQ(XvfbFixture::Run({"xdotool", "key", "ctrl+alt+Right"}), 0);
    switched = e2e.WaitUntil("openbox switched the desktop", [&] {
      return Output({"xprop", "-root", "_NET_CURRENT_DESKTOP"}).find("= 1") != std::string::npos;
    }, 3s);
  }
  EXPECT_TRUE(switched) << e2e.LastWait() << "\n" << e2e.ProgramLog("hook.txt");
  ASSERT_EQ(XvfbFixture::Run({"wmctrl", "-s", "0"}), 0);
  ASSERT_TRUE(e2e.Click(200, 25));  // "切入"
  size_t measures = 0;
  EXPECT_TRUE(Try({"alt+Tab after the lock is back", {{"xdotool", "key", "alt+Tab"}}, true}, &measures))
      << Look(e2e.ProgramPid()).Describe();
  EXPECT_EQ(measures, 0u);
}
