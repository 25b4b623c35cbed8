// Whole-process measures for the benchmark table, on the e2e harness's private desktop (Xvfb +
// openbox, the simulator, prosody; tests/support/E2eFixture.h), one fresh desktop per round and
// the client and its references started on it in alternating order:
//   launch -> first window shown     the client (its start window) vs bench-bare-window
//   launch -> exam page loaded       the client (unit address, web login, exam page) vs
//                                    bench-bare-web on the same unit address with the same login
//   memory, exam page + monitor      PSS summed over the process tree (the program and every
//                                    QtWebEngineProcess below it) vs bench-bare-web on the page
//                                    plus bench-bare-preview (the monitor window's camera loop
//                                    alone) on the same clip
//   CPU at rest                      a monitored exam (clip camera, monitor window, monitoring
//                                    timers running, no tick in the window) over BENCH_CPU_SECONDS
//                                    (60) in % of one core, vs bench-bare-web at rest on the page
//                                    plus bench-bare-preview, both running together
// BENCH_TWO_CORES=1 (scripts/bench.sh runs it under taskset -c 0,1): the launch and CPU rows
// only, labelled "(2 cores)".
// "Shown" is the same for every program: a window of the process in the window manager's client
// list, viewable; "loaded" is the exam page's own beacon at the simulator (page "main", kind
// "loaded"), which every program's page sends alike. Both are polled every 10 ms.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PairedRuns.h"
#include "ProcessTree.h"
#include "support/E2eFixture.h"
#include "support/TestSupport.h"
#include "support/camera/CameraClips.h"
#include "support/face/FaceScenes.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using bench::PssKb;
using bench::Tree;

// With BENCH_VERBOSE set, each process of the tree on stderr (for the notes on where memory goes).
long TreePssKb(pid_t root) {
  long sum = 0;
  const bool verbose = std::getenv("BENCH_VERBOSE") != nullptr;
  for (pid_t p : Tree(root)) {
    const long kb = PssKb(p);
    sum += kb;
    if (verbose) {
      std::ifstream cmdline("/proc/" + std::to_string(p) + "/cmdline");
      std::string text((std::istreambuf_iterator<char>(cmdline)), {});
      for (char& c : text) c = c ? c : ' ';
      std::fprintf(stderr, "pss %6ld kB  %d %.150s\n", kb, p, text.c_str());
      if (p != root) continue;
      // The root's mappings by file (anonymous ones as "[anon]"), largest first.
      std::ifstream smaps("/proc/" + std::to_string(p) + "/smaps");
      std::map<std::string, long> byFile;
      std::string line, current;
      while (std::getline(smaps, line)) {
        if (line.rfind("Pss:", 0) == 0) {
          byFile[current] += std::atol(line.c_str() + 4);
        } else if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find(':') > 8) {
          std::istringstream fields(line);
          std::string range, perms, offset, dev, inode, path;
          fields >> range >> perms >> offset >> dev >> inode >> path;
          current = path.empty() ? "[anon]" : path;
        }
      }
      std::vector<std::pair<long, std::string>> top;
      long libs = 0;
      for (const auto& [file, pss] : byFile) {
        top.emplace_back(pss, file);
        if (file.find(".so") != std::string::npos) libs += pss;
      }
      std::sort(top.rbegin(), top.rend());
      std::fprintf(stderr, "  shared libraries together: %ld kB in %zu files\n", libs, byFile.size());
      for (size_t i = 0; i < top.size() && i < 12; ++i)
        std::fprintf(stderr, "  %6ld kB %s\n", top[i].first, top[i].second.c_str());
    }
  }
  return sum;
}

// utime + stime in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return utime + stime;
}

std::map<pid_t, long> TreeTicks(pid_t root) {
  std::map<pid_t, long> ticks;
  for (pid_t p : Tree(root)) ticks[p] = CpuTicks(p);
  return ticks;
}

// ---- the window manager's client list

class WindowProbe {
 public:
  explicit WindowProbe(const std::string& display) {
    c_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    clientList_ = Atom("_NET_CLIENT_LIST");
    wmPid_ = Atom("_NET_WM_PID");
  }
  ~WindowProbe() { xcb_disconnect(c_); }
  WindowProbe(const WindowProbe&) = delete;
  WindowProbe& operator=(const WindowProbe&) = delete;

  // Viewable managed windows whose _NET_WM_PID is pid.
  int Count(pid_t pid) {
    int n = 0;
    for (xcb_window_t w : Property(root_, clientList_)) {
      std::vector<uint32_t> p = Property(w, wmPid_);
      if (p.empty() || static_cast<pid_t>(p[0]) != pid) continue;
      xcb_get_window_attributes_reply_t* a =
          xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
      if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) ++n;
      free(a);
    }
    return n;
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, strlen(name), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(r);
    return atom;
  }
  std::vector<uint32_t> Property(xcb_window_t w, xcb_atom_t atom) {
    std::vector<uint32_t> values;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, atom, XCB_ATOM_ANY, 0, 1024), nullptr);
    if (r && r->format == 32) {
      const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
      values.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    free(r);
    return values;
  }
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_atom_t clientList_ = 0, wmPid_ = 0;
};

// ---- the reference programs

struct Bare {
  pid_t pid = -1;
  ~Bare() { Stop(); }
  void Stop() {
    if (pid <= 0) return;
    const std::vector<pid_t> tree = Tree(pid);
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(50ms);
    for (pid_t p : tree) ::kill(p, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

bool StartBare(Bare& bare, const std::vector<std::string>& argv, testsupport::E2eFixture& e2e,
               const std::string& home) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    for (const char* drop :
         {"DISPLAY=", "QT_", "QTWEBENGINE_", "HOME=", "XDG_", "DBUS_SESSION_BUS_ADDRESS=", "LANG=", "LC_ALL="})
      if (v.rfind(drop, 0) == 0) goto skip;
    env.push_back(v);
  skip:;
  }
  for (const char* sub : {"cache", "config", "data", "runtime"}) std::filesystem::create_directories(home + sub);
  std::filesystem::permissions(home + "runtime", std::filesystem::perms::owner_all);
  env.insert(env.end(), {"DISPLAY=" + e2e.display(), "QT_QPA_PLATFORM=xcb", "HOME=" + home,
                         "XDG_CACHE_HOME=" + home + "cache", "XDG_CONFIG_HOME=" + home + "config",
                         "XDG_DATA_HOME=" + home + "data", "XDG_RUNTIME_DIR=" + home + "runtime", "LANG=C.UTF-8",
                         "QT_LOGGING_RULES=qt.webenginecontext.info=false"});
  if (::geteuid() == 0) env.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");  // as the client does as root
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& v : env) envp.push_back(const_cast<char*>(v.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = home + "output.log";
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int rc = posix_spawn(&bare.pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) bare.pid = -1;
  return rc == 0;
}

// Polls every 10 ms until done() or the limit; false at the limit.
bool Poll(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

size_t LoadedMains(testsupport::E2eFixture& e2e) { return e2e.PageResults("loaded", "main", "main").size(); }

struct Figures {
  double window = -1, page = -1, memoryMb = -1;
  bool monitor = false;  // the monitor window came up
};

// The start trace (--start-trace): the bench's own two stamps in the program's trace file, on the
// programs' clock (CLOCK_MONOTONIC, which steady_clock is): the exec and the page's beacon.
void TraceAt(Clock::time_point at, const char* step) {
  const char* path = std::getenv("TAVRO_START_TRACE");
  if (!path || !*path) return;
  std::ofstream out(path, std::ios::app);
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
  out << us / 1000000 << '.' << std::setw(6) << std::setfill('0') << us % 1000000 << ' ' << step << '\n';
}

const std::string kMonitorConfig =
    R"({"enable":1,"internalTime":600000,"funconfig":{"examId":"examcode","uid":10001,"type":"faceMonitor"}})";

std::string g_clip;
std::string g_tree;  // a devices tree with one camera (the clip)
std::string g_bin;
std::string g_error;

testsupport::E2eOptions ClientOptions() {
  testsupport::E2eOptions options;
  options.screen = "1280x800x24";
  // The e2e face run's camera: the blink clip as the one camera of the machine.
  options.settings = {
      {"camera", "source", g_clip}, {"camera", "devices_root", g_tree}, {"camera", "open_pause_ms", "0"}};
  return options;
}

// The camera: the e2e face run's blink, then the open-eyed face long enough that the camera still
// delivers frames through the CPU-at-rest window (a recording that ends is an unplugged camera).
std::string LongBlinkClip(const std::string& folder) {
  const char* text = std::getenv("BENCH_CPU_SECONDS");
  const char* trace = std::getenv("BENCH_PSS_TRACE");
  const int seconds = (text && std::atoi(text) > 0 ? std::atoi(text) : 60) + (trace ? std::atoi(trace) : 0) + 60;
  std::vector<cv::Mat> frames = testsupport::BlinkFrames();
  for (const cv::Mat& frame : testsupport::PhotoFrames(seconds)) frames.push_back(frame);
  const std::string clip = folder + "camera.avi";
  if (!testsupport::WriteClip(clip, frames, 25.0)) throw std::runtime_error("cannot write " + clip);
  return clip;
}

// The monitor window is a child of the exam window, not a window of the window manager's list: it
// is up when its picture loop writes the camera's preview pictures (cameraImg/face_collect_N.jpg).
bool MonitorPicturesSince(const std::string& folder, std::filesystem::file_time_type since) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("face_collect_", 0) == 0 && it->path().parent_path().filename() == "cameraImg" &&
        fs::last_write_time(it->path(), ec) >= since)
      return true;
  }
  return false;
}

// The client from launch: first window, exam page loaded, then the monitor window and the memory.
Figures ClientRun(testsupport::E2eFixture& e2e, WindowProbe& probe, bool memory) {
  Figures f;
  const size_t before = LoadedMains(e2e);
  e2e.PageLogin();
  const auto start = Clock::now();
  if (!e2e.StartProgram()) return g_error = "client: " + e2e.error(), f;
  TraceAt(start, "exec");
  const pid_t pid = e2e.ProgramPid();
  Poll(
      [&] {
        if (f.window < 0 && probe.Count(pid) > 0) f.window = bench::MillisSince(start);
        if (f.page < 0 && LoadedMains(e2e) > before) f.page = bench::MillisSince(start);
        return f.window >= 0 && f.page >= 0;
      },
      90s);
  if (f.window < 0 || f.page < 0) return g_error = "client: no window or no exam page within 90 s", Figures{};
  TraceAt(start + std::chrono::microseconds(static_cast<long>(f.window * 1000)),
          "a window viewable (seen by the bench)");
  TraceAt(start + std::chrono::microseconds(static_cast<long>(f.page * 1000)), "the page's beacon (seen by the bench)");
  if (!memory) return f;
  // The monitor window opens only with the camera open: the page's face check first (as the e2e
  // face run does: after the candidate's IM login, which brings the page's session to the client),
  // then monitoring. A program that does not get there is measured without it, and the table says so.
  const bool checked = Poll([&] { return !e2e.ImSession().empty(); }, 30s) && e2e.PagePress("main", "OpenFaceCheck") &&
                       Poll([&] { return !e2e.PageResults("callback", "CLIENT_FACE_RECOGNITION_BLINK").empty(); }, 60s);
  if (!checked) std::fprintf(stderr, "bench-processes: no face check result within 60 s\n");
  const auto pressed = std::filesystem::file_time_type::clock::now();
  e2e.PagePress("main", "OpenFaceMonitor", &kMonitorConfig);
  f.monitor = checked && Poll([&] { return MonitorPicturesSince(e2e.AppDataDir(), pressed); }, 15s);
  if (!f.monitor) std::fprintf(stderr, "bench-processes: no monitor window within 15 s\n");
  std::this_thread::sleep_for(3s);
  f.memoryMb = TreePssKb(pid) / 1024.0;
  return f;
}

// The monitor window's camera loop alone, on the client's clip; its pictures in home/preview/.
bool StartBarePreview(Bare& bare, testsupport::E2eFixture& e2e, const std::string& home) {
  std::filesystem::create_directories(home + "preview");
  return StartBare(bare, {g_bin + "bench-bare-preview", g_clip, home + "preview"}, e2e, home);
}

Figures BareWebRun(testsupport::E2eFixture& e2e, const std::string& home, bool memory, Bare* keep = nullptr,
                   Bare* keepPreview = nullptr) {
  Figures f;
  const size_t before = LoadedMains(e2e);
  e2e.PageLogin();
  Bare local;
  Bare& bare = keep ? *keep : local;
  const auto start = Clock::now();
  if (!StartBare(bare, {g_bin + "bench-bare-web", e2e.sim().HttpBase() + "/exam/login?fid=1001"}, e2e, home))
    return g_error = "bench-bare-web does not start", f;
  TraceAt(start, "exec");
  if (!Poll([&] { return LoadedMains(e2e) > before; }, 90s))
    return g_error = "bench-bare-web: no exam page within 90 s", f;
  f.page = bench::MillisSince(start);
  TraceAt(start + std::chrono::microseconds(static_cast<long>(f.page * 1000)), "the page's beacon (seen by the bench)");
  if (memory) {
    // The reference for the page plus the monitor window: the bare view and the bare camera loop.
    Bare localPreview;
    Bare& preview = keepPreview ? *keepPreview : localPreview;
    if (!StartBarePreview(preview, e2e, home)) return g_error = "bench-bare-preview does not start", Figures{};
    std::this_thread::sleep_for(3s);
    f.memoryMb = (TreePssKb(bare.pid) + TreePssKb(preview.pid)) / 1024.0;
  }
  return f;
}

double BareWindowRun(testsupport::E2eFixture& e2e, WindowProbe& probe, const std::string& home) {
  Bare bare;
  const auto start = Clock::now();
  if (!StartBare(bare, {g_bin + "bench-bare-window"}, e2e, home))
    return g_error = "bench-bare-window does not start", -1;
  if (!Poll([&] { return probe.Count(bare.pid) > 0; }, 30s)) return g_error = "bench-bare-window: no window", -1;
  return bench::MillisSince(start);
}

// % of one core over the window: the main processes (the roots) and their whole trees.
std::pair<double, double> CpuPercent(const std::vector<pid_t>& roots, int seconds) {
  auto ticksOfAll = [&] {
    std::map<pid_t, long> all;
    for (pid_t root : roots) all.merge(TreeTicks(root));
    return all;
  };
  const auto t0 = ticksOfAll();
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wall = bench::MillisSince(start) / 1000.0;
  const auto t1 = ticksOfAll();
  const double hz = static_cast<double>(::sysconf(_SC_CLK_TCK));
  long mainTicks = 0, treeTicks = 0;
  for (const auto& [p, ticks] : t1) {
    const auto was = t0.find(p);
    const long d = ticks - (was == t0.end() ? 0 : was->second);
    treeTicks += d;
    if (std::find(roots.begin(), roots.end(), p) != roots.end()) mainTicks += d;
  }
  return {100.0 * mainTicks / hz / wall, 100.0 * treeTicks / hz / wall};
}

}  // namespace

// bench-processes --profile DIR: one client run under `perf record -g` (DIR/perf.data) or under
// BENCH_PROFILE_COMMAND, for the notes on where the launch time goes.
int Profile(const std::string& dir) {
  namespace fs = std::filesystem;
  const std::string folder = dir + "/program";
  fs::create_directories(folder + "/models");
  std::error_code ec;
  fs::copy_file(g_bin + "TavroWebExamSystem", folder + "/TavroWebExamSystem.bin", fs::copy_options::overwrite_existing,
                ec);
  for (const char* file : {"libHwStamp.so", "libTavroCamera.so", "libTavroCascade.so", "dummy_cmd"})
    fs::copy_file(g_bin + file, folder + "/" + file, fs::copy_options::overwrite_existing, ec);
  for (const auto& model : fs::directory_iterator(g_bin + "models", ec))
    fs::copy_file(model.path(), folder + "/models/" + model.path().filename().string(),
                  fs::copy_options::overwrite_existing, ec);
  const char* command = std::getenv("BENCH_PROFILE_COMMAND");  // another profiler, e.g. "strace -f -tt -o x"
  testsupport::WriteFile(folder + "/TavroWebExamSystem",
                         "#!/bin/sh\nexec " +
                             (command ? std::string(command) : "perf record -F 2000 -g -o '" + dir + "/perf.data'") +
                             " -- '" + folder + "/TavroWebExamSystem.bin' \"$@\"\n");
  fs::permissions(folder + "/TavroWebExamSystem", fs::perms::owner_all);
  testsupport::E2eOptions options = ClientOptions();
  options.programFolder = folder;
  testsupport::E2eFixture e2e(options);
  if (!e2e.ok()) return std::printf("desktop: %s\n", e2e.error().c_str()), 1;
  WindowProbe probe(e2e.display());
  // The window belongs to the program below perf; its pid is perf's child.
  const size_t before = LoadedMains(e2e);
  e2e.PageLogin();
  const auto start = Clock::now();
  if (!e2e.StartProgram()) return 1;
  double page = -1;
  Poll([&] { return LoadedMains(e2e) > before && (page = bench::MillisSince(start)) > 0; }, 120s);
  std::printf("exam page loaded after %.0f ms (under perf)\n", page);
  ::kill(e2e.ProgramPid(), SIGINT);
  e2e.WaitProgramExit(30s);
  return 0;
}

// bench-processes --profile-bare DIR: the same for bench-bare-web (the reference's profile beside
// the client's).
int ProfileBare(const std::string& dir) {
  testsupport::E2eFixture e2e(ClientOptions());
  if (!e2e.ok()) return std::printf("desktop: %s\n", e2e.error().c_str()), 1;
  const char* command = std::getenv("BENCH_PROFILE_COMMAND");
  const std::string script = dir + "/bench-bare-web";
  testsupport::WriteFile(
      script, "#!/bin/sh\nexec " +
                  (command ? std::string(command) : "perf record -F 2000 -g -o '" + dir + "/perf.data'") + " -- '" +
                  g_bin + "bench-bare-web' \"$@\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const size_t before = LoadedMains(e2e);
  e2e.PageLogin();
  Bare bare;
  const auto start = Clock::now();
  if (!StartBare(bare, {script, e2e.sim().HttpBase() + "/exam/login?fid=1001"}, e2e, dir + "/home/")) return 1;
  double page = -1;
  Poll([&] { return LoadedMains(e2e) > before && (page = bench::MillisSince(start)) > 0; }, 120s);
  std::printf("exam page loaded after %.0f ms (under the profiler)\n", page);
  ::kill(bare.pid, SIGINT);
  for (int i = 0; i < 300 && ::waitpid(bare.pid, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(100ms);
  return 0;
}

// Steps of one trace file as ms after its exec, in time order (a step seen again: "step (2)").
std::vector<std::pair<std::string, double>> TraceSteps(const std::string& file) {
  std::vector<std::pair<double, std::string>> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    if (space != std::string::npos) lines.emplace_back(std::atof(line.c_str()), line.substr(space + 1));
  }
  std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  double exec = -1;
  for (const auto& [t, step] : lines)
    if (step == "exec") exec = t;
  std::vector<std::pair<std::string, double>> steps;
  std::map<std::string, int> seen;
  for (const auto& [t, step] : lines) {
    if (exec < 0 || step == "exec") continue;
    const int n = ++seen[step];
    steps.emplace_back(n == 1 ? step : step + " (" + std::to_string(n) + ")", (t - exec) * 1000);
  }
  return steps;
}

const char* WindowName(const std::string& step) {
  static const std::map<std::string, const char*> names = {
      {"window 1014", "window 1014 (start window)"}, {"window 1015", "window 1015 (exam window, unit address)"},
      {"window 1016", "window 1016 (input check)"},  {"window 1003", "window 1003 (file check)"},
      {"window 1018", "window 1018 (top bar)"},      {"window 1019", "window 1019 (environment check)"},
      {"window 1010", "window 1010 (waiting)"},      {"window 1009", "window 1009 (float button)"},
      {"window 1004", "window 1004 (exam window)"}};
  const auto it = names.find(step);
  return it == names.end() ? step.c_str() : it->second;
}

// bench-processes --start-trace DIR: BENCH_ROUNDS (5) launches of each program to the exam page
// with TAVRO_START_TRACE set (alternating, as the launch rows), then one table of the medians:
// each step in ms after the exec, the client's and bench-bare-web's side by side.
int StartTraceTable(const std::string& dir, const std::string& workDir) {
  std::filesystem::create_directories(dir);
  const int rounds = bench::Rounds(5);
  std::vector<std::string> clientFiles, bareFiles;
  for (int i = 0; i < rounds; ++i) {
    testsupport::E2eFixture e2e(ClientOptions());
    if (!e2e.ok()) return std::printf("desktop: %s\n", e2e.error().c_str()), 1;
    WindowProbe probe(e2e.display());
    const std::string clientFile = dir + "/client-" + std::to_string(i + 1) + ".txt";
    const std::string bareFile = dir + "/bare-" + std::to_string(i + 1) + ".txt";
    std::filesystem::remove(clientFile);
    std::filesystem::remove(bareFile);
    auto client = [&] {
      ::setenv("TAVRO_START_TRACE", clientFile.c_str(), 1);
      const bool ok = ClientRun(e2e, probe, false).page >= 0;
      ::kill(e2e.ProgramPid(), SIGTERM);
      e2e.WaitProgramExit(30s);
      return ok;
    };
    auto bare = [&] {
      ::setenv("TAVRO_START_TRACE", bareFile.c_str(), 1);
      return BareWebRun(e2e, workDir + "trace" + std::to_string(i) + "/", false).page >= 0;
    };
    const bool ok = i % 2 == 0 ? bare() && client() : client() && bare();
    ::unsetenv("TAVRO_START_TRACE");
    if (!ok) return std::printf("start trace: %s\n", g_error.c_str()), 1;
    clientFiles.push_back(clientFile);
    bareFiles.push_back(bareFile);
    std::fprintf(stderr, "start trace: round %d of %d\n", i + 1, rounds);
  }
  // The medians of each step over the rounds, in the order of the first round's steps.
  auto medians = [](const std::vector<std::string>& files) {
    std::vector<std::pair<std::string, double>> order = TraceSteps(files.front()), result;
    for (const auto& [step, first] : order) {
      std::vector<double> values;
      for (const std::string& f : files)
        for (const auto& [s, ms] : TraceSteps(f))
          if (s == step) values.push_back(ms);
      result.emplace_back(step, bench::Median(values));
    }
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return result;
  };
  const auto c = medians(clientFiles), b = medians(bareFiles);
  std::printf("| step (ms after exec, median of %d) | client | since its previous step | bench-bare-web |\n", rounds);
  std::printf("|---|---|---|---|\n");
  double previous = 0;
  for (const auto& [step, ms] : c) {
    std::string bare = "";
    for (const auto& [s, bms] : b)
      if (s == step) bare = std::to_string(static_cast<long>(bms + 0.5));
    std::printf("| %s | %.0f | %+.0f | %s |\n", WindowName(step), ms, ms - previous, bare.c_str());
    previous = ms;
  }
  for (const auto& [s, bms] : b)
    if (std::none_of(c.begin(), c.end(), [&](const auto& x) { return x.first == s; }))
      std::printf("| %s (bare view only) | | | %.0f |\n", s.c_str(), bms);
  return 0;
}

int main(int argc, char** argv) {
  g_bin = testsupport::BinDir();
  testsupport::TempDir work;
  try {
    g_clip = LongBlinkClip(work.path());
    g_tree = testsupport::WriteOneCameraTree(work.path() + "devices/");
  } catch (const std::exception& e) {
    std::printf("FAIL\tprocess measures\tno camera clip: %s\n", e.what());
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--profile") return Profile(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--profile-bare") return ProfileBare(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--start-trace") return StartTraceTable(argv[2], work.path());
  const int rounds = bench::Rounds(5);
  // BENCH_LAUNCH_ONLY=1: the two launch rows alone (no monitor window, memory or CPU rows), each
  // round's figures on stderr; quick enough for many rounds while working on the start.
  const bool twoCores = std::getenv("BENCH_TWO_CORES") != nullptr;
  const std::string cores = twoCores ? " (2 cores)" : "";
  // Two cores: the launch rows and the CPU rows (the memory does not depend on the cores).
  const bool launchOnly = std::getenv("BENCH_LAUNCH_ONLY") != nullptr || twoCores;
  const bool cpuRows = std::getenv("BENCH_LAUNCH_ONLY") == nullptr;
  int monitors = 0;
  std::vector<double> clientWindow, bareWindow, clientPage, barePage, clientMemory, bareMemory;
  for (int i = 0; i < rounds && g_error.empty(); ++i) {
    testsupport::E2eFixture e2e(ClientOptions());
    if (!e2e.ok()) {
      g_error = "desktop: " + e2e.error();
      break;
    }
    WindowProbe probe(e2e.display());
    const std::string home = work.path() + "bare" + std::to_string(i) + "/";
    auto references = [&] {
      const double w = BareWindowRun(e2e, probe, home);
      const Figures web = BareWebRun(e2e, home, !launchOnly);
      if (w < 0 || web.page < 0 || (!launchOnly && web.memoryMb < 0)) return false;
      bareWindow.push_back(w);
      barePage.push_back(web.page);
      bareMemory.push_back(web.memoryMb);
      return true;
    };
    auto client = [&] {
      const Figures c = ClientRun(e2e, probe, !launchOnly);
      if (c.page < 0 || (!launchOnly && c.memoryMb < 0)) return false;
      clientWindow.push_back(c.window);
      clientPage.push_back(c.page);
      clientMemory.push_back(c.memoryMb);
      monitors += c.monitor;
      return true;
    };
    // Alternating order: even rounds the references first, odd rounds the client first (ended
    // with SIGTERM, the desktop given back, before the references start).
    if (i % 2 == 0) {
      if (!references() || !client()) break;
      if (launchOnly) ::kill(e2e.ProgramPid(), SIGTERM), e2e.WaitProgramExit(30s);
    } else {
      if (!client()) break;
      ::kill(e2e.ProgramPid(), SIGTERM);
      if (!e2e.WaitProgramExit(30s)) {
        g_error = "client: no exit after SIGTERM: " + e2e.LastWait();
        break;
      }
      if (!references()) break;
    }
    if (launchOnly)
      std::fprintf(stderr, "round %d: first window %.0f vs %.1f ms, exam page %.0f vs %.0f ms (%.2f)\n", i + 1,
                   clientWindow.back(), bareWindow.back(), clientPage.back(), barePage.back(),
                   clientPage.back() / barePage.back());
  }
  if (!g_error.empty()) {
    std::printf("FAIL\tprocess measures\t%s\n", g_error.c_str());
    std::fflush(stdout);
  } else {
    const std::string n = " (median of " + std::to_string(clientPage.size()) + " paired runs)";
    const std::string monitorNote = monitors == static_cast<int>(clientMemory.size())
                                        ? "exam page + monitor window"
                                        : "exam page; monitor window up in " + std::to_string(monitors) + " of " +
                                              std::to_string(clientMemory.size()) + " runs";
    bench::PrintRow("launch -> first window shown" + cores, bench::Median(clientWindow), bench::Median(bareWindow),
                    "ms", "-",
                    "client's start window vs bench-bare-window (one QWidget); a viewable window of the process in "
                    "_NET_CLIENT_LIST, polled every 10 ms" +
                        n);
    bench::PrintRow("launch -> exam page loaded" + cores, bench::Median(clientPage), bench::Median(barePage), "ms",
                    "1.15",
                    "client (start, checks, exam window at the unit address, web login) vs bench-bare-web (one "
                    "QWebEngineView full screen at the same address, same login); the page's loaded beacon at the "
                    "simulator" +
                        n);
    if (!launchOnly)
      bench::PrintRow("memory: " + monitorNote, bench::Median(clientMemory), bench::Median(bareMemory), "MB", "1.15",
                      "PSS summed over the process trees (QtWebEngineProcess children included) 3 s after the monitor "
                      "window (client) / the page (bench-bare-web + bench-bare-preview on the same clip)" +
                          n);
  }

  if (!cpuRows) return 0;
  // CPU at rest, one run each.
  const char* secondsText = std::getenv("BENCH_CPU_SECONDS");
  const int seconds = secondsText && std::atoi(secondsText) > 0 ? std::atoi(secondsText) : 60;
  g_error.clear();
  {
    testsupport::E2eFixture e2e(ClientOptions());
    WindowProbe probe(e2e.display());
    std::pair<double, double> client{-1, -1}, bare{-1, -1};
    Figures run;
    if (e2e.ok() && (run = ClientRun(e2e, probe, true)).memoryMb >= 0) {
      std::this_thread::sleep_for(2s);
      client = CpuPercent({e2e.ProgramPid()}, seconds);
      // BENCH_PSS_TRACE=S: then the client's PSS every 5 s for S s on stderr (growth while monitoring).
      if (const char* trace = std::getenv("BENCH_PSS_TRACE")) {
        const auto begin = Clock::now();
        for (int t = 0; t <= std::atoi(trace); t += 5) {
          std::this_thread::sleep_until(begin + std::chrono::seconds(t));
          std::fprintf(stderr, "pss-trace %4d s: main %ld kB, tree %ld kB\n", t, PssKb(e2e.ProgramPid()),
                       TreePssKb(e2e.ProgramPid()));
        }
      }
      // BENCH_REST_PROFILE=DIR: then 10 s of the client at rest under `perf record` (DIR/rest.data),
      // for the notes on where the CPU at rest goes.
      if (const char* dir = std::getenv("BENCH_REST_PROFILE")) {
        const std::string command = "perf record -F 999 -g -o '" + std::string(dir) + "/rest.data' -p " +
                                    std::to_string(e2e.ProgramPid()) + " -- sleep 10 >&2";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "bench-processes: perf record failed\n");
      }
    }
    testsupport::E2eFixture e2e2(ClientOptions());
    Bare web, preview;
    if (e2e2.ok() && BareWebRun(e2e2, work.path() + "cpu/", true, &web, &preview).memoryMb >= 0) {
      std::this_thread::sleep_for(2s);
      bare = CpuPercent({web.pid, preview.pid}, seconds);
    }
    if (client.first < 0 || bare.first < 0) {
      std::printf("FAIL\tCPU at rest\t%s\n", g_error.c_str());
    } else {
      const std::string how = std::to_string(seconds) + " s of an exam at rest (" +
                              (run.monitor ? "clip camera, monitor window, monitoring every 600 s so no tick falls in "
                                             "the window"
                                           : "monitor window not opened by the program: exam page only") +
                              ") vs bench-bare-web at rest on the same page + bench-bare-preview on the same clip; "
                              "utime+stime from /proc, % of one core";
      bench::PrintRow("CPU at rest: client process" + cores, client.first, bare.first, "%", "1.2",
                      how + ", main processes");
      bench::PrintRow("CPU at rest: whole process tree" + cores, client.second, bare.second, "%", "-",
                      how + ", with the QtWebEngineProcess children");
    }
  }
  return 0;
}
