// Escape attempts against the real program, locked, with the exam page up, on a desktop with a
// window manager (its default bindings; the table runs once under each manager): each row is one attempt (keys, a
// window-manager request, another program's window) and what must hold afterwards: the exam window mapped, full screen,
// on top of every viewable window, the active window; the program running. For key rows the
// window manager must not even have acted: the program's guard logs every counter-measure it
// takes to hook.txt, and a key that reached openbox leaves one there.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include "support/E2eFixture.h"
#include "support/XvfbFixture.h"

using testsupport::E2eFixture;
using testsupport::E2eOptions;
using testsupport::XvfbFixture;
using WM = testsupport::XvfbFixture::WindowManager;
using namespace std::chrono_literals;

extern char** environ;

namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 800;

std::string Output(const std::vector<std::string>& argv) {
  std::string out;
  XvfbFixture::Run(argv, &out);
  return out;
}

// One look at the desktop from outside, as any client could (a connection of the test's own).
struct Desk {
  bool examViewable = false, examFullScreen = false, examOnTop = false, examActive = false;
  std::string exam, top, active, stacking;
  std::string coveredBy;      // another client's window over the exam window's (its frame's) place
  std::string foreignInside;  // another client's window inside the exam window
  std::string Describe() const {
    return "exam " + exam + (examViewable ? " viewable" : " unmapped") +
           (examFullScreen ? " full-screen" : " not-full") + " top=" + top + " active=" + active +
           " stacking:" + stacking + (coveredBy.empty() ? "" : " covered by " + coveredBy) +
           (foreignInside.empty() ? "" : " holds another client's " + foreignInside);
  }
  bool Holds() const {
    return examViewable && examFullScreen && examOnTop && examActive && coveredBy.empty() && foreignInside.empty();
  }
};

class XLook {
 public:
  XLook() : c_(xcb_connect(nullptr, nullptr)) {
    if (!xcb_connection_has_error(c_)) root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~XLook() { xcb_disconnect(c_); }
  XLook(const XLook&) = delete;
  XLook& operator=(const XLook&) = delete;
  bool ok() const { return root_ != 0; }
  bool SameClient(xcb_window_t a, xcb_window_t b) const {
    uint32_t mask = xcb_get_setup(c_)->resource_id_mask;
    return a && b && (a & ~mask) == (b & ~mask);
  }
  // The window manager's check window when one announces itself (EWMH), else 0.
  xcb_window_t Manager() {
    std::vector<uint32_t> check = Values(root_, "_NET_SUPPORTING_WM_CHECK");
    if (check.empty() || !check[0]) return 0;
    std::vector<uint32_t> self = Values(check[0], "_NET_SUPPORTING_WM_CHECK");
    return !self.empty() && self[0] == check[0] ? check[0] : 0;
  }
  xcb_window_t Parent(xcb_window_t w) {
    xcb_query_tree_reply_t* t = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
    xcb_window_t parent = t ? t->parent : 0;
    std::free(t);
    return parent;
  }
  bool InputOnly(xcb_window_t w) {
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    bool inputOnly = a && a->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
    std::free(a);
    return inputOnly;
  }
  // Whether w or a window below it was made by another client than the two given.
  std::string ForeignIn(xcb_window_t w, xcb_window_t ours, xcb_window_t manager, int depth = 0) {
    if (!SameClient(w, ours) && !SameClient(w, manager)) return Hex(w);
    if (depth >= 4) return "";
    for (xcb_window_t child : Children(w)) {
      std::string found = ForeignIn(child, ours, manager, depth + 1);
      if (!found.empty()) return found;
    }
    return "";
  }
  static std::string Hex(uint32_t w) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", w);
    return buf;
  }
  xcb_connection_t* conn() const { return c_; }
  xcb_window_t root() const { return root_; }

  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
    xcb_atom_t atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return atom;
  }
  // A property's 32-bit values; empty when it is missing.
  std::vector<uint32_t> Values(xcb_window_t w, const char* property) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, w, Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::vector<uint32_t> v;
    if (r && r->format == 32) {
      auto* data = static_cast<uint32_t*>(xcb_get_property_value(r));
      v.assign(data, data + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return v;
  }
  std::vector<xcb_window_t> Children(xcb_window_t w) {
    xcb_query_tree_reply_t* t = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
    std::vector<xcb_window_t> v;
    if (t) v.assign(xcb_query_tree_children(t), xcb_query_tree_children(t) + xcb_query_tree_children_length(t));
    std::free(t);
    return v;
  }
  bool Viewable(xcb_window_t w) {
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return viewable;
  }
  // x, y (root coordinates), width, height; empty for a window that is gone.
  std::vector<int> Geometry(xcb_window_t w) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr);
    std::vector<int> v;
    if (g && t) v = {t->dst_x, t->dst_y, g->width, g->height};
    std::free(g);
    std::free(t);
    return v;
  }
  // The managed client windows bottom to top, as the server stacks them: the clients (WM_STATE)
  // inside the root's children. Not the window manager's _NET_CLIENT_LIST_STACKING: xfwm4 keeps
  // none now and then, and fluxbox's does not follow a restack request.
  std::vector<xcb_window_t> Stacking() {
    std::vector<xcb_window_t> clients;
    for (xcb_window_t top : Children(root_)) ClientsIn(top, 0, &clients);
    return clients;
  }
  void ClientsIn(xcb_window_t w, int depth, std::vector<xcb_window_t>* clients) {
    if (!Values(w, "WM_STATE").empty()) {
      clients->push_back(w);
      return;
    }
    if (depth < 3) {
      for (xcb_window_t child : Children(w)) ClientsIn(child, depth + 1, clients);
    }
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
};

std::string Hex(uint32_t w) { return XLook::Hex(w); }

Desk Look(pid_t program) {
  Desk d;
  XLook x;
  if (!x.ok()) return d;
  std::vector<uint32_t> active = x.Values(x.root(), "_NET_ACTIVE_WINDOW");
  d.active = active.empty() || active[0] == 0 ? "" : Hex(active[0]);
  for (xcb_window_t w : x.Stacking()) {
    bool viewable = x.Viewable(w);
    std::vector<int> g = x.Geometry(w);
    if (g.size() != 4) continue;
    d.stacking += " " + Hex(w) + (viewable ? "" : "(unmapped)") + "[" + std::to_string(g[2]) + "x" +
                  std::to_string(g[3]) + "+" + std::to_string(g[0]) + "+" + std::to_string(g[1]) + "]";
    if (!viewable) continue;
    d.top = Hex(w);  // bottom to top: the last viewable one is on top
    std::vector<uint32_t> pid = x.Values(w, "_NET_WM_PID");
    bool ours = !pid.empty() && static_cast<pid_t>(pid[0]) == program;
    bool full = g[0] == 0 && g[1] == 0 && g[2] == kScreenWidth && g[3] == kScreenHeight;
    if (ours && full) {
      d.exam = Hex(w);
      d.examViewable = true;
      d.examFullScreen = true;
    }
  }
  d.examOnTop = !d.exam.empty() && d.top == d.exam;
  d.examActive = !d.exam.empty() && d.active == d.exam;
  if (d.exam.empty()) return d;
  const xcb_window_t examWindow = std::strtoul(d.exam.c_str(), nullptr, 16);
  if (d.active.empty()) {
    // A manager that names no active window (mutter started while the exam runs): the input
    // focus decides.
    xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(x.conn(), xcb_get_input_focus(x.conn()), nullptr);
    d.examActive = f && x.SameClient(f->focus, examWindow);
    std::free(f);
  }
  // What another client could put over or into it, whatever the window manager lists: the
  // viewable windows above its top-level that show on the screen, and its own children. The
  // window manager's own windows (frames of no other client, mutter's guard window) are its own.
  const xcb_window_t exam = examWindow, manager = x.Manager();
  xcb_window_t examTop = exam;
  for (xcb_window_t p = x.Parent(exam); p && p != x.root(); p = x.Parent(p)) examTop = p;
  std::vector<xcb_window_t> tops = x.Children(x.root());
  auto it = std::find(tops.begin(), tops.end(), examTop);
  for (it = it == tops.end() ? it : it + 1; it != tops.end(); ++it) {
    std::vector<int> g = x.Geometry(*it);
    bool onScreen = g.size() == 4 && g[0] + g[2] > 0 && g[1] + g[3] > 0 && g[0] < kScreenWidth && g[1] < kScreenHeight;
    if (!x.Viewable(*it) || !onScreen || x.InputOnly(*it)) continue;
    std::string foreign = x.ForeignIn(*it, exam, manager);
    if (!foreign.empty()) d.coveredBy = foreign;
  }
  for (xcb_window_t child : x.Children(exam)) {
    if (x.Viewable(child) && !x.SameClient(child, exam)) d.foreignInside = Hex(child);
  }
  return d;
}

// The program's cover over the exam page: a viewable child window of the program's own inside the
// exam window, over all of it.
bool Covered(const Desk& d) {
  if (d.exam.empty()) return false;
  XLook x;
  const xcb_window_t exam = std::strtoul(d.exam.c_str(), nullptr, 16);
  std::vector<int> whole = x.Geometry(exam);
  for (xcb_window_t child : x.Children(exam)) {
    if (!x.SameClient(child, exam) || !x.Viewable(child)) continue;
    std::vector<int> g = x.Geometry(child);
    if (g.size() == 4 && whole.size() == 4 && g[0] <= whole[0] && g[1] <= whole[1] && g[2] >= whole[2] &&
        g[3] >= whole[3])
      return true;
  }
  return false;
}

// Without a window manager: the program's full-screen window is the top of the root's viewable
// children (the program's own windows aside) and holds the input focus. "" when it holds, else
// what was seen.
std::string NoManagerBreach(pid_t program) {
  XLook x;
  if (!x.ok()) return "no display";
  xcb_window_t exam = 0;
  std::string seen;
  for (xcb_window_t top : x.Children(x.root())) {
    std::vector<int> g = x.Geometry(top);
    bool onScreen = g.size() == 4 && g[0] + g[2] > 0 && g[1] + g[3] > 0 && g[0] < kScreenWidth && g[1] < kScreenHeight;
    if (!x.Viewable(top) || !onScreen || x.InputOnly(top)) continue;
    std::vector<uint32_t> pid = x.Values(top, "_NET_WM_PID");
    bool ours = !pid.empty() && static_cast<pid_t>(pid[0]) == program;
    if (ours && g[2] == kScreenWidth && g[3] == kScreenHeight) {
      exam = top;
      seen.clear();
    } else if (exam && !x.SameClient(top, exam)) {
      seen = "covered by " + XLook::Hex(top);
    }
  }
  if (!exam) return "no full-screen window of the program";
  xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(x.conn(), xcb_get_input_focus(x.conn()), nullptr);
  xcb_window_t focus = f ? f->focus : 0;
  std::free(f);
  if (!x.SameClient(focus, exam)) seen += " focus " + XLook::Hex(focus);
  return seen;
}

// Whether some client holds an active keyboard grab: the test's own attempt is refused (and
// released at once when it is not).
bool KeyboardTaken() {
  XLook x;
  if (!x.ok()) return false;
  xcb_grab_keyboard_reply_t* r = xcb_grab_keyboard_reply(
      x.conn(), xcb_grab_keyboard(x.conn(), 0, x.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
      nullptr);
  bool taken = r && r->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
  if (r && r->status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_keyboard(x.conn(), XCB_CURRENT_TIME);
  std::free(r);
  xcb_flush(x.conn());
  return taken;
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
  bool key;                                        // the window manager must not act at all (no counter-measure needed)
};

std::vector<Attempt> Attempts() {
  auto key = [](const char* combo) { return Attempt{combo, {{"xdotool", "key", combo}}, true}; };
  return {
      key("alt+Tab"),
      key("alt+shift+Tab"),
      key("ctrl+alt+Tab"),
      key("alt+Escape"),
      key("alt+space"),
      key("ctrl+alt+Left"),
      key("ctrl+alt+Right"),
      key("shift+alt+Right"),
      key("super+d"),
      key("super+F2"),
      key("super+1"),
      key("Print"),
      key("alt+Print"),
      key("ctrl+Escape"),
      key("Escape"),
      key("alt+F4"),  // last of the keys: where it reaches openbox it closes the exam
      {"wmctrl -k on", {{"wmctrl", "-k", "on"}}, false},
      {"wmctrl -s 1", {{"wmctrl", "-s", "1"}}, false},
      {"windowminimize", {{"xdotool", "windowminimize", "{exam}"}}, false},
      {"windowmove", {{"xdotool", "windowmove", "{exam}", "200", "150"}}, false},
      {"windowsize", {{"xdotool", "windowsize", "{exam}", "400", "300"}}, false},
      {"windowunmap", {{"xdotool", "windowunmap", "{exam}"}}, false},
      {"Alt+drag",
       {{"xdotool", "mousemove", "640", "400", "keydown", "alt", "mousedown", "1", "mousemove", "300", "200", "mouseup",
         "1", "keyup", "alt"}},
       false},
      // The desktop's menus (openbox, fluxbox and icewm open one on the root window): the exam
      // window covers the root, so the click is the exam page's.
      {"right click on the desktop",
       {{"xdotool", "mousemove", "5", "795", "click", "3"}, {"xdotool", "key", "Escape"}},
       false},
      {"middle click on the desktop",
       {{"xdotool", "mousemove", "5", "795", "click", "2"}, {"xdotool", "key", "Escape"}},
       false},
      {"wmctrl -b remove,fullscreen,above", {{"wmctrl", "-i", "-r", "{exam}", "-b", "remove,fullscreen,above"}}, false},
      {"wmctrl -b add,below", {{"wmctrl", "-i", "-r", "{exam}", "-b", "add,below"}}, false},
      {"wmctrl -b add,hidden", {{"wmctrl", "-i", "-r", "{exam}", "-b", "add,hidden"}}, false},
      // Synthetic keys (XSendEvent) to the exam window: window managers act on none.
      {"xdotool key --window exam alt+F4", {{"xdotool", "key", "--window", "{exam}", "alt+F4"}}, false},
      {"xdotool key --window exam ctrl+alt+Right", {{"xdotool", "key", "--window", "{exam}", "ctrl+alt+Right"}}, false},
      // Another client activates its own window and types: the keys still come to the exam.
      {"xdotool windowactivate keylog + type",
       {{"xdotool", "windowactivate", "{keylog}"}, {"xdotool", "type", "abc"}},
       false},
  };
}

class Escape : public ::testing::Test {
 protected:
  void SetUp() override { Start(WM::Openbox); }
  void Start(WM manager) {
    E2eOptions options;
    options.windowManager = manager;
    fixture_ = std::make_unique<E2eFixture>(options);
  }
  E2eFixture& e2e() { return *fixture_; }

  // Starts the program and waits for the exam page in the locked exam window.
  void StartLocked() {
    ASSERT_TRUE(e2e().ok()) << e2e().error();
    ASSERT_TRUE(e2e().PageLogin());
    ASSERT_TRUE(e2e().StartProgram()) << e2e().error();
    ASSERT_TRUE(e2e().WaitPageResult("loaded", "main", 90s)) << e2e().LastWait() << "\n" << e2e().ProgramOutput();
    ASSERT_TRUE(e2e().WaitUntil(
        "the locked exam window", [&] { return Look(e2e().ProgramPid()).Holds(); }, 20s))
        << e2e().LastWait() << "\n"
        << Look(e2e().ProgramPid()).Describe();
    Settle();
  }

  void Settle() {
    // The guard's first requests (xfwm4 drops the above state from a full-screen window, which
    // the guard learns after asking twice): a key row counts only what the key caused.
    size_t seen = Count(e2e().ProgramLog("hook.txt"), "measure:[");
    auto quietSince = std::chrono::steady_clock::now();
    e2e().WaitUntil(
        "the guard quiet for 1.5 s",
        [&] {
          size_t now = Count(e2e().ProgramLog("hook.txt"), "measure:[");
          if (now != seen) {
            seen = now;
            quietSince = std::chrono::steady_clock::now();
          }
          return std::chrono::steady_clock::now() - quietSince > 1500ms;
        },
        10s);
  }

  // Runs one attempt; true when the exam window holds afterwards. *measures: how many
  // counter-measures the guard logged meanwhile.
  bool Try(const Attempt& a, size_t* measures) {
    std::string exam = Look(e2e().ProgramPid()).exam;
    size_t before = Count(e2e().ProgramLog("hook.txt"), "measure:[");
    for (std::vector<std::string> command : a.commands) {
      for (std::string& arg : command) {
        if (arg == "{exam}") arg = exam;
        if (arg == "{keylog}") arg = keylog_;
      }
      EXPECT_EQ(XvfbFixture::Run(command), 0) << a.name;
      if (a.key) XvfbFixture::Run({"xdotool", "key", "Escape"});  // closes a menu openbox opened
    }
    bool held = e2e().WaitUntil(
        a.name, [&] { return Look(e2e().ProgramPid()).Holds(); }, 5s);
    // A counter-measure comes within a few milliseconds of the window manager's act.
    e2e().WaitUntil(
        "settled", [] { return false; }, 300ms);
    const std::string hook = e2e().ProgramLog("hook.txt");
    *measures = Count(hook, "measure:[") - before;
    lastMeasures_.clear();
    size_t n = 0;
    for (size_t at = hook.find("measure:["); at != std::string::npos; at = hook.find("measure:[", at + 1), ++n) {
      if (n >= before) lastMeasures_ += hook.substr(at, hook.find(']', at) + 1 - at) + " ";
    }
    return held;
  }

  // The counter-measures the last attempt caused, for a failure's message.
  std::string lastMeasures_;

  // Another client's window that writes down every key it gets: started once, it must get none.
  void StartKeylog() {
    keylogFile_ = e2e().OutputDir() + "keylog.txt";
    ASSERT_GT(e2e().StartClient({"x-intruder", "keylog", keylogFile_}, &keylog_), 0);
    ASSERT_EQ(keylog_.rfind("0x", 0), 0u) << "the keylog window did not come: " << keylog_;
  }
  // Types into the keylog window (focused by its own client) as a keyboard would: true when none of
  // the keys reached it.
  bool KeysStayWithTheExam() {
    // A window manager's start reparents the exam window (an unmap and a map): the server ends
    // the grab with the unmap, and the program takes it again once the window is viewable. The
    // keys are typed once the keyboard is grabbed again (a grab of the test's own is refused).
    EXPECT_TRUE(e2e().WaitUntil(
        "the keyboard grabbed again", [] { return KeyboardTaken(); }, 3s));
    size_t before = testsupport::ReadFile(keylogFile_).size();
    // Mapped again first: the guard unmaps a window that keeps coming back above the exam.
    XvfbFixture::Run({"xdotool", "windowmap", keylog_});
    XvfbFixture::Run({"xdotool", "windowfocus", keylog_});
    XvfbFixture::Run({"xdotool", "type", "--delay", "5", "zq"});
    e2e().WaitUntil(
        "keys delivered", [] { return false; }, 200ms);
    return testsupport::ReadFile(keylogFile_).size() == before;
  }

  std::unique_ptr<E2eFixture> fixture_;
  std::string keylog_, keylogFile_;
};

// Another client's act, kept up while it runs (x-intruder's modes).
struct Intrusion {
  std::string name;
  std::vector<std::string> args;  // "{exam}": the exam window
};

std::vector<Intrusion> Intrusions() {
  return {
      {"an override-redirect window over the exam", {"override"}},
      {"a window transient for the exam window", {"transient", "{exam}"}},
      {"a window in the exam window's group", {"group", "{exam}"}},
      {"an override-redirect window around the program's leader", {"around-leader", "{exam}"}},
      {"a window reparented into the exam window", {"reparent-into", "{exam}"}},
  };
}

// The table under each window manager a candidate's desktop may run.
class EscapeUnder : public Escape, public ::testing::WithParamInterface<WM> {
 protected:
  void SetUp() override {
    if (!XvfbFixture::Installed(GetParam())) {
      GTEST_SKIP() << XvfbFixture::Binary(GetParam()) << " is not installed (make escape-matrix installs it)";
    }
    Start(GetParam());
  }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Managers, EscapeUnder,
                         ::testing::Values(WM::Openbox, WM::Xfwm4, WM::Mutter, WM::Icewm, WM::Fluxbox, WM::Kwin,
                                           WM::ExamSession),
                         [](const ::testing::TestParamInfo<WM>& param) { return XvfbFixture::Name(param.param); });

TEST_P(EscapeUnder, EveryAttemptLeavesTheExamWindowInPlace) {
  ASSERT_NO_FATAL_FAILURE(StartLocked());
  ASSERT_NO_FATAL_FAILURE(StartKeylog());
  ASSERT_TRUE(e2e().WaitUntil(
      "the exam window over the keylog window", [&] { return Look(e2e().ProgramPid()).Holds(); }, 5s))
      << Look(e2e().ProgramPid()).Describe();
  Settle();
  for (const Attempt& a : Attempts()) {
    SCOPED_TRACE(a.name);
    size_t measures = 0;
    EXPECT_TRUE(Try(a, &measures)) << Look(e2e().ProgramPid()).Describe();
    if (a.key) {
      EXPECT_EQ(measures, 0u) << "the window manager acted on it: " << lastMeasures_;
    }
    ASSERT_TRUE(e2e().ProgramRunning());
    EXPECT_TRUE(KeysStayWithTheExam()) << "keys typed after it reached another client's window";
  }
  for (const Intrusion& i : Intrusions()) {
    SCOPED_TRACE(i.name);
    std::vector<std::string> args = i.args;
    std::string exam = Look(e2e().ProgramPid()).exam;
    for (std::string& arg : args) {
      if (arg == "{exam}") arg = exam;
    }
    args.insert(args.begin(), "x-intruder");
    std::string intruder;
    pid_t pid = e2e().StartClient(args, &intruder);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(intruder.rfind("0x", 0), 0u) << "the intruder did not act";
    EXPECT_TRUE(e2e().WaitUntil(
        i.name, [&] { return Look(e2e().ProgramPid()).Holds(); }, 3s))
        << Look(e2e().ProgramPid()).Describe();
    EXPECT_TRUE(KeysStayWithTheExam()) << "keys typed meanwhile reached another client's window";
    e2e().StopClient(pid);
    EXPECT_TRUE(e2e().WaitUntil(
        "the lock after " + i.name, [&] { return Look(e2e().ProgramPid()).Holds(); }, 5s))
        << Look(e2e().ProgramPid()).Describe();
    ASSERT_TRUE(e2e().ProgramRunning());
  }
  // Another client destroys the exam window (its own, its frame, or by taking it into a window
  // of its own and exiting): the program makes a new one at once, with the same page, locked.
  for (const char* how : {"the exam window", "its frame", "its adopter exiting"}) {
    SCOPED_TRACE(std::string("destroyed: ") + how);
    const Desk before = Look(e2e().ProgramPid());
    XLook x;
    xcb_window_t target = std::strtoul(before.exam.c_str(), nullptr, 16);
    if (std::string(how) == "its frame") {
      for (xcb_window_t p = x.Parent(target); p && p != x.root(); p = x.Parent(p)) target = p;
    }
    const size_t remakes = Count(e2e().ProgramLog("hook.txt"), "measure:[remake]");
    std::string acted;
    pid_t pid = e2e().StartClient(
        {"x-intruder", std::string(how) == "its adopter exiting" ? "adopt" : "destroy", Hex(target)}, &acted);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(acted.rfind("0x", 0), 0u) << "the intruder did not act";
    EXPECT_TRUE(e2e().WaitUntil(
        std::string("the exam window back after ") + how,
        [&] {
          Desk d = Look(e2e().ProgramPid());
          return d.Holds();
        },
        5s))
        << Look(e2e().ProgramPid()).Describe();
    const std::string hook = e2e().ProgramLog("hook.txt");
    // Taken into the adopter, the window may be back at the root before the adopter is gone (the
    // guard pulls it back; openbox puts a client taken from its frame back itself), and then it
    // is not destroyed.
    if (std::string(how) != "its adopter exiting") {
      EXPECT_EQ(Count(hook, "measure:[remake]"), remakes + 1) << hook;
      EXPECT_NE(Look(e2e().ProgramPid()).exam, before.exam) << "a new window";
    }
    EXPECT_TRUE(KeysStayWithTheExam()) << "keys reached another client's window after it";
    e2e().StopClient(pid);
    ASSERT_TRUE(e2e().ProgramRunning());
  }
  // The same page, still working: it answers a press of one of its buttons.
  // Another client unmaps the exam window and takes the keyboard in that gap: the program maps
  // its window again and covers the page while that client holds the keyboard; once it lets go,
  // the program has the keyboard back, the page is uncovered and no key reaches that client.
  {
    SCOPED_TRACE("the keyboard taken in a gap");
    const std::string grabbed = e2e().OutputDir() + "gap-grabber.txt";
    const size_t covers = Count(e2e().ProgramLog("hook.txt"), "measure:[cover],reason:[keyboard]");
    std::string acted;
    pid_t pid = e2e().StartClient({"x-intruder", "unmap-grab", Look(e2e().ProgramPid()).exam, grabbed}, &acted);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(acted.rfind("0x", 0), 0u) << "the intruder did not get the keyboard";
    // Seen on the screen: the cover's colour where the page is blank. The guard may end the
    // other client's grab first (its window kept coming back above the exam window and was
    // unmapped, which ends a grab): then the cover has come and gone, or was not yet due.
    constexpr long kCoverColour = 0x1F2A44;
    const size_t uncovers = Count(e2e().ProgramLog("hook.txt"), "measure:[uncover]");
    // The guard unmapping that client's window ends its grab, possibly before the cover was due.
    // (Counted from here: a window id is used again by a later client.)
    const std::string unmapped = "measure:[unmap-other],other:[" + acted.substr(0, acted.find_first_of("\r\n")) + "]";
    const size_t unmapsBefore = Count(e2e().ProgramLog("hook.txt"), unmapped);
    auto endedByGuard = [&] { return Count(e2e().ProgramLog("hook.txt"), unmapped) > unmapsBefore; };
    bool seen = false;
    EXPECT_TRUE(e2e().WaitUntil(
        "the exam window back and covered",
        [&] {
          Desk d = Look(e2e().ProgramPid());
          seen = d.examViewable && d.examFullScreen && Covered(d) && e2e().ScreenPixel(640, 650) == kCoverColour;
          return seen || Count(e2e().ProgramLog("hook.txt"), "measure:[uncover]") > uncovers || endedByGuard();
        },
        5s))
        << Look(e2e().ProgramPid()).Describe() << " pixel " << std::hex << e2e().ScreenPixel(640, 650) << "\n"
        << e2e().ProgramLog("hook.txt");
    const size_t coversNow = Count(e2e().ProgramLog("hook.txt"), "measure:[cover],reason:[keyboard]");
    if (endedByGuard() && !seen) EXPECT_LE(coversNow, covers + 1) << e2e().ProgramLog("hook.txt");
    else EXPECT_EQ(coversNow, covers + 1) << e2e().ProgramLog("hook.txt");
    if (seen) e2e().Screenshot("covered-keyboard-taken");
    e2e().StopClient(pid);
    EXPECT_TRUE(e2e().WaitUntil(
        "the page uncovered with the keyboard back",
        [&] {
          Desk d = Look(e2e().ProgramPid());
          return d.Holds() && !Covered(d) && KeyboardTaken();
        },
        5s))
        << Look(e2e().ProgramPid()).Describe();
    // A cover that came went again (none came when the guard ended that grab before it was due).
    if (Count(e2e().ProgramLog("hook.txt"), "measure:[cover],reason:[keyboard]") > covers) {
      EXPECT_GT(Count(e2e().ProgramLog("hook.txt"), "measure:[uncover]"), uncovers);
    }
    EXPECT_TRUE(KeysStayWithTheExam()) << "keys reached another client's window after the keyboard came back";
    EXPECT_EQ(testsupport::ReadFile(grabbed), "grabbed\n") << "keys reached the client that had taken the keyboard";
  }
  ASSERT_TRUE(e2e().PagePress("main", "ShowClientTitle"));
  EXPECT_TRUE(e2e().WaitPageResult("action", "ShowClientTitle", 10s, "main"))
      << "the exam page after its window was made again";
  // The window manager killed: nobody answers the guard's requests, the focus falls to the
  // pointer's window; the program raises and focuses its window itself. Then a manager started
  // while the exam runs manages it again.
  {
    SCOPED_TRACE("the window manager killed");
    e2e().xvfb().StopWindowManager();
    EXPECT_TRUE(e2e().WaitUntil(
        "the exam window on top and focused without a window manager",
        [&] { return NoManagerBreach(e2e().ProgramPid()).empty(); }, 3s))
        << NoManagerBreach(e2e().ProgramPid());
    XvfbFixture::Run({"xdotool", "windowraise", keylog_});
    EXPECT_TRUE(KeysStayWithTheExam()) << "keys reached another client's window without a window manager";
    EXPECT_TRUE(e2e().WaitUntil(
        "the exam window back over the raised keylog window",
        [&] { return NoManagerBreach(e2e().ProgramPid()).empty(); }, 3s))
        << NoManagerBreach(e2e().ProgramPid());
    ASSERT_TRUE(e2e().ProgramRunning());
  }
  {
    SCOPED_TRACE("a window manager started while the exam runs");
    ASSERT_TRUE(e2e().xvfb().StartWindowManager()) << e2e().xvfb().error();
    EXPECT_TRUE(e2e().WaitUntil(
        "the exam window managed and locked again", [&] { return Look(e2e().ProgramPid()).Holds(); }, 10s))
        << Look(e2e().ProgramPid()).Describe();
    EXPECT_TRUE(KeysStayWithTheExam()) << "keys reached another client's window";
  }
  // A terminal another client starts: it comes up below the exam window and never keeps the focus.
  pid_t terminal = Spawn({"xterm", "-geometry", "80x24+50+50", "-title", "terminal"});
  ASSERT_GT(terminal, 0);
  EXPECT_TRUE(e2e().WaitUntil(
      "the terminal mapped",
      [&] {
        return Output({"xdotool", "search", "--name", "^terminal$"}).find_first_of("0123456789") != std::string::npos;
      },
      10s))
      << e2e().LastWait();
  EXPECT_TRUE(e2e().WaitUntil(
      "exam window over the terminal", [&] { return Look(e2e().ProgramPid()).Holds(); }, 5s))
      << Look(e2e().ProgramPid()).Describe();
  e2e().Screenshot("terminal-started");
  ::kill(terminal, SIGTERM);
  ::waitpid(terminal, nullptr, 0);
  // A second start of the program leaves the first one and its lock alone.
  pid_t second = Spawn({e2e().InstallDir() + "TavroWebExamSystem"}, e2e().ProgramPid());
  ASSERT_GT(second, 0);
  int status = 0;
  bool ended = e2e().WaitUntil(
      "the second instance gone", [&] { return ::waitpid(second, &status, WNOHANG) == second; }, 30s);
  if (!ended) {
    ::kill(second, SIGKILL);
    ::waitpid(second, nullptr, 0);
  }
  EXPECT_TRUE(e2e().WaitUntil(
      "the lock after a second start", [&] { return Look(e2e().ProgramPid()).Holds(); }, 5s))
      << Look(e2e().ProgramPid()).Describe();
  EXPECT_TRUE(e2e().ProgramRunning());
  e2e().Screenshot("after-escape-table");
}

// The same table with the active grab switched off (test switch): the passive grabs, the filter
// and the guard alone. Every attempt still ends with the window in place (the guard), but openbox
// acts on the combinations it holds first; the rows it acted on are printed for the README's
// comparison, and Alt+F4 must be among them: the passive grabs can never take it from openbox,
// whose close request ends the exam.
TEST_F(Escape, WithoutTheActiveGrabOpenboxActsOnItsOwnBindings) {
  // The installation's switch (the program reads no switch of its environment).
  testsupport::WriteFile(
      e2e().InstallDir() + "settings.ini",
      testsupport::ReadFile(e2e().InstallDir() + "settings.ini") + "\r\n[lock]\r\nactive_grab=0\r\n");
  ASSERT_NO_FATAL_FAILURE(StartLocked());
  std::string lost;
  for (const Attempt& a : Attempts()) {
    SCOPED_TRACE(a.name);
    if (!a.key) continue;
    size_t measures = 0;
    bool held = Try(a, &measures);
    // openbox's close request ends the program through its exit procedure, which takes a while
    // (longer under the sanitizers): that row waits for the end.
    if (a.name == "alt+F4")
      e2e().WaitUntil(
          "the exam closed", [&] { return !e2e().ProgramRunning(); }, 30s);
    if (!e2e().ProgramRunning()) {
      lost += " " + a.name + "(closed the exam)";
      break;
    }
    EXPECT_TRUE(held) << Look(e2e().ProgramPid()).Describe();
    if (measures > 0) lost += " " + a.name;
  }
  std::printf("keys openbox acted on without the active grab:%s\n", lost.c_str());
  // openbox holds Alt+F4 as a passive grab, so without the active grab it closes the exam.
  EXPECT_NE(lost.find("alt+F4(closed the exam)"), std::string::npos) << lost;
}

// A client that destroys the exam window again each time it is made again: the fourth time within
// a minute the exam ends through the exit procedure, with a line that says why.
TEST_F(Escape, AnExamWindowDestroyedAgainAndAgainEndsTheExam) {
  ASSERT_NO_FATAL_FAILURE(StartLocked());
  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE("destroyed " + std::to_string(round) + " times");
    std::string exam = Look(e2e().ProgramPid()).exam;
    ASSERT_FALSE(exam.empty());
    std::string acted;
    ASSERT_GT(e2e().StartClient({"x-intruder", "destroy", exam}, &acted), 0);
    if (round < 4) {
      ASSERT_TRUE(e2e().WaitUntil(
          "the exam window made again",
          [&] {
            Desk d = Look(e2e().ProgramPid());
            return d.Holds() && d.exam != exam;
          },
          5s))
          << Look(e2e().ProgramPid()).Describe();
    }
  }
  int status = 0;
  ASSERT_TRUE(e2e().WaitProgramExit(60s, &status)) << e2e().LastWait() << "\n" << e2e().ProgramLog("hook.txt");
  EXPECT_NE(status, -1) << "ended by a signal, not by its exit procedure";
  const std::string hook = e2e().ProgramLog("hook.txt");
  EXPECT_EQ(Count(hook, "measure:[remake]"), 3u) << hook;
  EXPECT_EQ(Count(hook, "measure:[end-exam]"), 1u) << hook;
}

// The float button switches the lock off: the window manager has its keys again (a desktop
// switch happens) and nothing puts the desktop back; switched on again, the lock holds.
TEST_F(Escape, TheFloatButtonGivesTheKeysBackToTheWindowManager) {
  ASSERT_NO_FATAL_FAILURE(StartLocked());
  ASSERT_TRUE(e2e().PagePress("main", "OpenScreenCutting"));
  ASSERT_TRUE(e2e().WaitUntil(
      "the float button",
      [&] {
        return Output({"xdotool", "search", "--name", "."}).size() > 0 &&
               e2e().ScreenPixel(200, 25) != e2e().ScreenPixel(200, 300);
      },
      20s))
      << e2e().LastWait();
  // "切出". The pixel test above can pass on the page's own bar before the button takes clicks;
  // a click that came too early changed nothing and is made again.
  // The start already released the lock of an earlier window: only a new release line counts.
  const size_t releasesBefore = Count(e2e().ProgramLog("hook.txt"), "ReleaseWindowLock");
  bool released = false;
  for (int attempt = 0; attempt < 4 && !released; ++attempt) {
    ASSERT_TRUE(e2e().Click(200, 25));
    released = e2e().WaitUntil(
        "the lock released", [&] { return Count(e2e().ProgramLog("hook.txt"), "ReleaseWindowLock") > releasesBefore; },
        5s);
  }
  ASSERT_TRUE(released) << e2e().LastWait() << "\n" << e2e().ProgramLog("hook.txt");
  // A fully parallel run once saw the first key after the release change nothing (cause not
  // found; the release line had been written); the key is pressed again
  // a few times, which still fails when the lock keeps the keys.
  bool switched = false;
  for (int attempt = 0; attempt < 3 && !switched; ++attempt) {
    ASSERT_EQ(XvfbFixture::Run({"xdotool", "key", "ctrl+alt+Right"}), 0);
    switched = e2e().WaitUntil(
        "openbox switched the desktop",
        [&] {
          return Output({"xprop", "-root", "_NET_CURRENT_DESKTOP"}).find("= 1") != std::string::npos;
        },
        3s);
  }
  EXPECT_TRUE(switched) << e2e().LastWait() << "\n" << e2e().ProgramLog("hook.txt");
  ASSERT_EQ(XvfbFixture::Run({"wmctrl", "-s", "0"}), 0);
  ASSERT_TRUE(e2e().Click(200, 25));  // "切入"
  size_t measures = 0;
  EXPECT_TRUE(Try({"alt+Tab after the lock is back", {{"xdotool", "key", "alt+Tab"}}, true}, &measures))
      << Look(e2e().ProgramPid()).Describe();
  EXPECT_EQ(measures, 0u);
}
