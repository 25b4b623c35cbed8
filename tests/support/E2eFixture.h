#pragma once
// The end-to-end harness: the REAL program on a desktop of its own, against the simulated
// platform and a throwaway IM server, observed only from outside (what the simulator and the
// page recorded, what prosody saw, the program's logs, the X server's windows, the panel, the
// input-method list, screenshots).
//
//   testsupport::E2eFixture e2e;                        // desktop, servers, installation
//   ASSERT_TRUE(e2e.ok()) << e2e.error();
//   ASSERT_TRUE(e2e.StartProgram()) << e2e.error();
//   e2e.PageLogin("student1", "Passw0rd!");             // the web login page logs in by itself
//   ASSERT_TRUE(e2e.WaitPageResult("loaded", "main")) << e2e.LastWait();
//   e2e.Screenshot("exam-page");                        // NN-exam-page.png in OutputDir()
//   e2e.PagePress("main", "ExamEnd");                   // the page presses its own button
//   ASSERT_TRUE(e2e.WaitProgramExit(std::chrono::seconds(20))) << e2e.LastWait();
//
// What it starts, each private to the fixture and stopped (and dying with the test process):
// Xvfb (a free display) with openbox, a 40-pixel desktop panel (an EWMH dock named "tint2") the
// program hides as its taskbar, a D-Bus session bus, an IBus daemon on it with two zh_CN engines
// "拼音" (test-pinyin, allowed by the installation's config.ini) and "五笔" (test-wubi, not allowed)
// both enabled (GSettings keyfile backend: the list is a file the test reads), a prosody server
// with the simulated accounts' IM accounts and a proctor account, and the simulator writing the
// installation (settings.ini with [im], conf_ini/). The installation folder gets the program,
// libHwStamp.so, libTavroCamera.so, libTavroCascade.so, dummy_cmd, models/, the unit's database (make-unit-db),
// config.ini (protect-value) and face_check_config.ini; the program runs with
// QT_QPA_PLATFORM=xcb, its own HOME, XDG folders and common application-data folder.
// E2eOptions::systemInputMethods puts Debian's pinyin engine in place of the test engines,
// E2eOptions::compositor adds a compositing manager.
//
// Every wait has a hard limit and also ends at once when the program died (LastWait() says
// which and what was seen last). The destructor stops the program (SIGTERM, then SIGKILL) and
// everything else, and copies the program's logs and stderr into OutputDir():
// <build>/e2e-output/<Suite>.<Case>/ (TAVRO_E2E_OUTPUT overrides the base folder), kept after
// the run together with the screenshots.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "support/ProsodyFixture.h"
#include "support/SimFixture.h"
#include "support/TestSupport.h"
#include "support/XvfbFixture.h"

class QImage;

namespace testsupport {

// An X window dump (xwd) as a picture, read by what its header says (24-bit pixels packed in 3
// bytes, 32-bit ones in 4, either byte order); null for anything else.
QImage DecodeXwd(const std::string& data);

// Who a process of the fixture runs as (uid, gid and supplementary groups of an account).
struct AccountIds {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

// Adds lines {section, key, value} to an INI file, each under its section (made when missing).
void AddSettings(const std::string& file, const std::vector<std::vector<std::string>>& lines);

struct E2eOptions {
  std::string screen = "1280x800x24";
  bool panel = true;         // the desktop panel (taskbar)
  bool inputMethods = true;  // the private IBus daemon with 拼音 and 五笔
  // The system's input methods instead of the two test engines: the IBus daemon reads the
  // system's components and enables Debian's pinyin engine (ibus-libpinyin, "libpinyin", shown as
  // "Intelligent Pinyin"), with IBus's memory configuration service (the engine waits for one and
  // never answers without it). config.ini then allows 拼音 | 智能拼音 | Intelligent Pinyin.
  bool systemInputMethods = false;
  // A compositing manager (xcompmgr) on the display: translucent windows (the face window, the
  // monitor window, prompts and alerts) are drawn onto the screen, so screenshots show them as a
  // candidate sees them; without one Xvfb shows them black.
  bool compositor = false;
  // The desktop's window manager (XvfbFixture.h); it gets the desktop's HOME, XDG folders and
  // session bus. None: the test brings its own (the exam session's launcher).
  XvfbFixture::WindowManager windowManager = XvfbFixture::WindowManager::Openbox;
  std::vector<std::string> simConfig;  // "key=value" for the simulator (--config)
  // Lines added to settings.ini: {section, key, value}.
  std::vector<std::vector<std::string>> settings;
  std::string unitId = "1001";  // the unit of the delivered database (student1's school)
  // A program folder that already holds the program (an unpacked package, or one InstallProgram
  // filled): the fixture delivers only the per-installation files into it and runs the program
  // found there.
  std::string programFolder;
  // The account the program runs as, as on an exam machine (empty: this process's). Its session
  // bus and input-method daemon run as it too; its home, runtime and configuration folders are
  // its own, the program gets no TAVRO_COMMON_APPDATA, XDG_DATA_HOME, XDG_STATE_HOME or
  // XDG_CACHE_HOME (their defaults under the home), and the installation's files are made 0644 (folders 0755) as an
  // administrator delivers them. The account must exist (TestAccount makes one).
  std::string account;
  // The account's home ("" : one inside the fixture's folder); a test that looks at two runs'
  // homes afterwards keeps them outside.
  std::string home;
  // QT_LOGGING_RULES for the program (by default the engine's start-up report is off, so that
  // the program's output in e2e-output is readable; "" leaves it to the program).
  std::string qtLoggingRules = "qt.webenginecontext.info=false";
  // Where the institution's file makers are: "" for the build's make-unit-db and protect-value,
  // "/usr/bin/tavro-" for an installed package's.
  std::string toolPrefix;
  // Variables added to (or, with an empty value, removed from) the program's environment.
  std::map<std::string, std::string> environment;
};

// An unprivileged account for running the program as a candidate: the existing one of that name,
// else (as root) one made with useradd (no home, no login shell). False with *why when there is
// none and this process may not make one.
bool TestAccount(const std::string& name, std::string* why);

// One top-level client window as the window manager lists it.
struct XWindow {
  std::string id;  // "0x…"
  int pid = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
  bool above = false;  // _NET_WM_STATE_ABOVE
  std::string title;
};

class E2eFixture {
 public:
  using Limit = std::chrono::milliseconds;
  explicit E2eFixture(E2eOptions options = {});
  ~E2eFixture();
  E2eFixture(const E2eFixture&) = delete;
  E2eFixture& operator=(const E2eFixture&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  SimFixture& sim() { return *sim_; }
  ProsodyFixture& prosody() { return prosody_; }
  const std::string& InstallDir() const { return installDir_; }
  // The program's XDG_CONFIG_HOME.
  std::string ConfigHome() const { return root_.File("config"); }
  const std::string& OutputDir() const { return outputDir_; }
  const std::string& display() const { return xvfb_->display(); }
  XvfbFixture& xvfb() { return *xvfb_; }
  // What the window manager is started with (HOME, XDG folders, the session bus).
  std::vector<std::string> DesktopEnvironment() const;
  // The simulator's first account: its name, password and IM account.
  static constexpr const char* kUser = "student1";
  static constexpr const char* kPassword = "Passw0rd!";
  static constexpr const char* kImUser = "im10001";

  // ---- the program
  bool StartProgram();
  // SIGKILL, as a crash or a power cut would end it (nothing of its own runs); StartProgram may
  // follow.
  void KillProgram();
  // Starts command (argv, looked up in PATH) in the program's place, with the program's
  // environment: a launcher that starts the program (the exam session's). The program's windows
  // are then those of the launcher's descendants, and stopping it signals its process group.
  bool StartProgram(const std::vector<std::string>& command);
  bool ProgramRunning();
  pid_t ProgramPid() const { return programPid_; }
  // Waits until the program ends by itself; *status is its exit code (-1: killed by a signal).
  bool WaitProgramExit(Limit limit, int* status = nullptr);
  // Today's log of one module (e.g. "CTavroWebExamSystemDlg.txt"), "" when none, from LogDir().
  std::string ProgramLog(const std::string& module) const;
  // Where the program's logs are: the program folder's log/, or with an account the account's XDG
  // state folder (~/.local/state/TavroWebExamSystem/log/).
  std::string LogDir() const;
  // The account's home, with a trailing "/".
  const std::string& HomeDir() const { return homeDir_; }
  // The program's application-data folder (its database copy, cookies, the candidate's pictures
  // in tempImg/), with a trailing "/".
  std::string AppDataDir() const;
  // Places the program and what it loads beside itself into folder (created), as an installation
  // has them; false when something could not be placed.
  static bool InstallProgram(const std::string& folder);
  // The program's stderr so far.
  std::string ProgramOutput() const;

  // ---- waits (false at the limit or when the program died; LastWait() tells)
  bool WaitUntil(const std::string& what, const std::function<bool()>& condition, Limit limit);
  std::optional<SimEvent> WaitEvent(const std::string& endpoint, const std::function<bool(const SimEvent&)>& match,
                                    Limit limit = std::chrono::seconds(20));
  // A page result (kind "loaded" | "action" | "callback", name; page when not empty).
  std::optional<SimEvent> WaitPageResult(const std::string& kind, const std::string& name,
                                         Limit limit = std::chrono::seconds(20), const std::string& page = "");
  std::vector<SimEvent> PageResults(const std::string& kind, const std::string& name = "",
                                    const std::string& page = "") const;
  bool WaitProgramLog(const std::string& module, const std::string& text, Limit limit = std::chrono::seconds(20));
  // prosody's own log (debug level): "Authenticated as im10001@…", "Client disconnected".
  bool WaitProsodyLog(const std::string& text, Limit limit = std::chrono::seconds(20));
  std::string ProsodyLog() const;
  // prosody's session id ("c2s…") of the latest login of user (bare name, e.g. "im10001") once it
  // is online (presence sent, the request after it answered), "" until then; whether that session
  // has ended (the client left or was cut off).
  std::string ImSession(const std::string& user = kImUser) const;
  bool ImSessionEnded(const std::string& session) const;
  // LastWait() after a wait that ran out while the program ran ends with WhatHappened().
  const std::string& LastWait() const { return lastWait_; }
  // Where the program got to: the simulator's requests (first-arrival order, counts) and the last
  // line of each of its newest logs.
  std::string WhatHappened() const;

  // ---- the candidate and the proctor
  // Queues what the web login page does once loaded (fill in, press "登录").
  bool PageLogin(const std::string& name = kUser, const std::string& password = kPassword);
  // Queues a press of one of the page's buttons (page "main" or "second"); arg replaces the
  // button's configuration text.
  bool PagePress(const std::string& page, const std::string& button, const std::string* arg = nullptr);
  // xdotool: keys ("ctrl+q") to the focused window; a click at screen coordinates.
  bool Keys(const std::string& combo);
  // Types text into the focused window, as a keyboard would.
  bool Type(const std::string& text);
  bool Click(int x, int y);
  // proctor-send to the candidate's IM account: CMD_APP_ALERT with alertData / a capture order.
  bool ProctorAlert(const std::string& alertJson, const std::string& to = kImUser) {
    return ProctorSend("--alert", alertJson, to);
  }
  bool ProctorCapture(const std::string& captureJson, const std::string& to = kImUser) {
    return ProctorSend("--capture", captureJson, to);
  }

  // ---- the desktop
  // Starts another client (a program of the tests' bin folder, or from PATH) on the desktop with
  // its environment; returns its pid and the first line it printed within 10 s (*firstLine), -1
  // when it did not start. Stopped with the fixture at the latest.
  pid_t StartClient(const std::vector<std::string>& args, std::string* firstLine = nullptr);
  // SIGTERM (then SIGKILL), reaped.
  void StopClient(pid_t pid);
  // The program's top-level windows that are viewable, bottom to top (window manager's stacking).
  std::vector<XWindow> ProgramWindows();
  bool PanelVisible();
  std::vector<long> WorkArea();  // x, y, width, height of the first desktop
  // The enabled input methods (the engine list of the IBus settings).
  std::vector<std::string> EnabledInputMethods() const;
  // The IBus daemon's global engine (`ibus engine`), "" when there is none.
  std::string GlobalInputMethod() const;

  // The screen now: the root window's pixels (what a compositing manager drew there), else a
  // dump by xwd -root (tried again when a window came or went during the dump); null when it
  // cannot be read.
  QImage ScreenImage();
  // Saves the screen as OutputDir()/NN-stage.png (NN counts the stages); returns the path, or ""
  // when it could not be taken.
  std::string Screenshot(const std::string& stage);
  // The colour 0xRRGGBB at x, y of a screenshot Screenshot() returned; -1 when unreadable.
  static long PixelAt(const std::string& shot, int x, int y);
  // The colour on the screen now at x, y (no picture is kept); -1 when it cannot be read.
  long ScreenPixel(int x, int y);
  // One pixel of a window's own picture (not the screen's), 0xAARRGGBB: the alpha a translucent
  // window (32-bit visual) painted there, 0xff for an opaque visual; -1 when it cannot be read.
  long WindowPixel(const std::string& windowId, int x, int y);
  // A compositing manager (xcompmgr) started or stopped while the test runs; both wait until the
  // screen's compositor selection says so.
  bool StartCompositor();
  bool StopCompositor();

 private:
  bool Fail(const std::string& message);
  bool ProctorSend(const std::string& option, const std::string& json, const std::string& to);
  bool StartDesktop();
  bool StartServers();
  bool WriteInstallation();
  std::vector<std::string> ProgramEnvironment() const;
  void StopProgram();
  void CollectOutput();

  E2eOptions options_;
  std::string error_;
  std::string lastWait_;
  TempDir root_;
  std::string outputDir_, installDir_, homeDir_;
  std::unique_ptr<XvfbFixture> xvfb_;
  struct Child;
  std::vector<std::unique_ptr<Child>> children_;  // panel, bus, IBus; stopped last to first
  std::string busAddress_, ibusAddress_, panelId_;
  ProsodyFixture prosody_;
  std::string proctorPassword_;
  std::unique_ptr<SimFixture> sim_;
  std::optional<AccountIds> account_;
  pid_t compositorPid_ = -1;
  bool IsProgramProcess(pid_t pid) const;
  pid_t programPid_ = -1;
  bool launched_ = false;  // started through a launcher
  int programStatus_ = 0;
  bool programEnded_ = false;
  int shots_ = 0;
};

}  // namespace testsupport
