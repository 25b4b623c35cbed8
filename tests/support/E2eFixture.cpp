/*
 * Builds a private desktop for one end-to-end test, starts the program in it and lets the test
 * drive and watch it. The constructor runs StartDesktop, StartServers and WriteInstallation in
 * that order, since each relies on what the one before set up; a failure does not throw but is
 * kept in error_. Processes are launched through Spawn, and the long-lived helpers are remembered
 * in children_, which the destructor stops in reverse order after the program. Tests act through
 * page actions posted to the simulator, xdotool and proctor-send, and observe through logs,
 * simulator events and X queries. The waits go through WaitUntil, which polls a condition, gives
 * up early once the program has died and leaves the reason in lastWait_.
 */
#include "support/E2eFixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include "support/JsonSchema.h"
#include "support/SimImAccounts.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace fs = std::filesystem;

namespace testsupport {

// A helper process the fixture has to stop. Its pid stays unreaped until Stop, so the system
// cannot give the number to another process meanwhile. The type is complete only in this file, so
// code that destroys children_ belongs here too.
struct E2eFixture::Child {
  std::string name;
  pid_t pid = -1;
};

namespace {

using Clock = std::chrono::steady_clock;

// Debian's IBus: its components (ibus-libpinyin's among them) and its memory configuration
// service.
constexpr const char* kSystemIBusComponents = "/usr/share/ibus/component";
constexpr const char* kIBusMemoryConfig = "/usr/libexec/ibus-memconf";

// A name with a slash is returned unchecked; any other is looked up along PATH, and "" means it
// was not found. Spawn needs this because execve does not search PATH itself.
std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // With "/usr/bin:/bin" the first pass tries "/usr/bin/" plus the name and moves start to 9; the
  // second finds no colon, takes the rest of the string and ends the loop.
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    std::string candidate = dirs.substr(start, colon - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return "";
}

// The test's environment with some variables replaced (value "") removes one.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string key = entry.substr(0, entry.find('='));
    // Changed variables are dropped here and added again below, so that a name never occurs twice
    // with different values.
    if (!changes.count(key)) env.push_back(entry);
  }
  // An empty value adds nothing: {"LC_ALL", ""} leaves LC_ALL unset, which is not the same as set
  // to an empty string.
  for (const auto& [key, value] : changes)
    if (!value.empty()) env.push_back(key + "=" + value);
  return env;
}

// fork + exec with the given environment: stdin from /dev/null, stdout to stdoutFd (or the log),
// stderr to the log file; the child dies with the test process; as, when given, is who it runs
// as. -1 when it could not start.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& logFile,
            int stdoutFd = -1, const std::string& workDir = "", const AccountIds* as = nullptr) {
  // Resolved before the fork, because the child may not allocate memory or read the environment
  // through library calls.
  std::string program = FindProgram(args.at(0));
  if (program.empty()) return -1;
  // execve takes pointers to writable strings. The copies own the text and must not be changed
  // once the pointers into them are collected.
  std::vector<std::string> argCopy = args, envCopy = env;
  std::vector<char*> argv, envp;
  for (auto& a : argCopy) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envCopy) envp.push_back(e.data());
  envp.push_back(nullptr);
  // O_APPEND lets several processes share one log, as the clients do with clients.log, and keeps
  // the output of an earlier attempt.
  int log = ::open(logFile.empty() ? "/dev/null" : logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Taken before the fork, so that the child can tell whether its parent is still the test
  // process.
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  // The exit codes tell where a child failed: 125 for the change of account, 126 for the working
  // folder, 127 for a lost parent or a failed exec. The caller has a valid pid in all these cases,
  // so such a failure shows only when the process is reaped.
  if (pid == 0) {
    // Only system calls between fork and exec (the test process has threads).
    if (as &&
        (::setgroups(as->groups.size(), as->groups.data()) != 0 || ::setgid(as->gid) != 0 || ::setuid(as->uid) != 0))
      ::_exit(125);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // after the change of account, which would clear it
    // Had the parent died before prctl took effect, the death signal would never come, so the
    // child checks for itself.
    if (::getppid() != parent) ::_exit(127);
    ::setpgid(0, 0);  // its own process group: a signal to the test's group does not reach it
    // dup2 clears the close-on-exec flag on the copy: descriptors 0 to 2 survive the exec, while
    // the originals close with it.
    if (null >= 0) ::dup2(null, 0);
    if (log >= 0) ::dup2(log, 2);
    if (stdoutFd >= 0) ::dup2(stdoutFd, 1);
    else if (log >= 0) ::dup2(log, 1);
    // Done under the new account, which therefore needs access to the folder.
    if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  // Only the descriptors opened here are closed. stdoutFd stays the caller's, who must close it
  // before reading, or the pipe never reports its end.
  if (log >= 0) ::close(log);
  if (null >= 0) ::close(null);
  return pid;
}

// Does not block. The first true reaps the process and delivers its exit code; a later call on the
// same pid also says true, but with -1. Callers that need the code have to remember it, as
// ProgramRunning does with programEnded_.
bool Ended(pid_t pid, int* status) {
  int st = 0;
  pid_t r = ::waitpid(pid, &st, WNOHANG);
  if (r == 0) return false;
  // An exit with code 3 gives 3; death by a signal gives -1, as does a pid that was already
  // reaped.
  if (status) *status = r == pid && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return true;
}

// SIGTERM, then SIGKILL after grace; reaps the process.
void Stop(pid_t pid, std::chrono::milliseconds grace) {
  // Needed because kill gives such values another meaning: 0 signals the caller's own group and -1
  // every process it may signal.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  auto deadline = Clock::now() + grace;
  while (Clock::now() < deadline) {
    // Returns as soon as the process is reaped, so the SIGKILL below cannot hit a pid that has
    // been freed.
    if (Ended(pid, nullptr)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// Reads from fd until a newline or the limit; the line without it.
std::string ReadLine(int fd, std::chrono::milliseconds limit) {
  std::string text;
  auto deadline = Clock::now() + limit;
  while (text.find('\n') == std::string::npos) {
    // Recomputed in each round, so that a writer sending a few bytes at a time cannot stretch the
    // wait beyond the limit.
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, left) <= 0) break;
    char buf[256];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, n);
  }
  // Text after the newline is dropped. Without a newline (limit reached or pipe closed) the
  // partial text comes back, so callers judge the content: an empty bus address or a panel id
  // without "0x" counts as failure.
  return text.substr(0, text.find('\n'));
}

// Runs a program with env to its end (killed at the limit); its exit code, -1 when it did not
// start or end in time. stdout into *output when given.
int RunWithEnv(const std::vector<std::string>& args, const std::vector<std::string>& env, std::string* output = nullptr,
               std::chrono::milliseconds limit = std::chrono::seconds(20), const AccountIds* as = nullptr) {
  int fds[2];
  // Close-on-exec keeps the write end out of other processes started meanwhile; one that inherited
  // it would hold the pipe open and delay its end.
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  // With no log file named, stderr goes to /dev/null and only stdout is captured.
  pid_t pid = Spawn(args, env, "", fds[1], "", as);
  ::close(fds[1]);
  if (pid <= 0) {
    ::close(fds[0]);
    return -1;
  }
  std::string text;
  auto deadline = Clock::now() + limit;
  // The pipe is drained before the process is waited for. The other way round, a program with more
  // output than the pipe holds would block on its write and never exit.
  for (;;) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    pollfd p{fds[0], POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, left) <= 0) break;
    char buf[4096];
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, n);
  }
  ::close(fds[0]);
  // Handed over before the exit is known, so the caller gets the partial output of a program that
  // is killed below.
  if (output) *output = text;
  int status = -1;
  while (Clock::now() < deadline && !Ended(pid, &status)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (Clock::now() >= deadline && !Ended(pid, &status)) {
    // No grace: the limit has been used up already.
    Stop(pid, std::chrono::milliseconds(0));
    return -1;
  }
  return status;
}

// Tools run with the test process's own environment and account, so xdotool, xprop and xwd talk to
// the display that DISPLAY names there.
int RunHere(const std::vector<std::string>& args, std::string* output = nullptr) {
  return RunWithEnv(args, EnvironmentWith({}), output);
}

// Hands a folder and everything in it to an account.
void GiveTo(const std::string& path, const AccountIds& as) {
  std::error_code ec;
  // lchown changes a symbolic link itself and not its target, which may lie outside the folder.
  if (::lchown(path.c_str(), as.uid, as.gid) != 0) return;
  if (!fs::is_directory(path, ec)) return;
  for (const auto& e : fs::recursive_directory_iterator(path, ec))
    if (::lchown(e.path().c_str(), as.uid, as.gid) != 0) return;
}

// Lets every account read one file of a private folder (a server's CA certificate, which the
// program's account must trust): the file becomes readable, its folders passable (not listable).
void LetEveryoneRead(const std::string& file) {
  ::chmod(file.c_str(), 0644);
  // Goes up from the file's folder and stops at /tmp or the root. For /tmp/a/b/ca.pem it changes
  // b, then a; a mode of 0700 becomes 0711, which lets others pass through but not list.
  for (fs::path dir = fs::path(file).parent_path(); dir.has_relative_path() && dir != "/tmp"; dir = dir.parent_path()) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) ::chmod(dir.c_str(), (st.st_mode & 07777) | 0111);
  }
}

// A hard link is quick but fails across file systems or when the target exists; then the file is
// copied over it. A linked file is one inode under two names, so a write or chmod through either
// shows in both.
bool LinkOrCopy(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::create_hard_link(from, to, ec);
  if (!ec) return true;
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

}  // namespace

// Each line is a section, a key and a value; entries of another size are skipped.
void AddSettings(const std::string& file, const std::vector<std::vector<std::string>>& lines) {
  std::string ini = ReadFile(file);
  for (const auto& line : lines) {
    if (line.size() != 3) continue;
    std::string header = "[" + line[0] + "]\n";
    size_t at = ini.find(header);
    // A missing section is appended. In an existing one the new line goes straight after the
    // header, ahead of any line with the same key, which is kept: adding port 5 to "[im]" with
    // "port=1" gives "port=5", then "port=1".
    if (at == std::string::npos) ini += "\n" + header + line[1] + "=" + line[2] + "\n";
    else ini.insert(at + header.size(), line[1] + "=" + line[2] + "\n");
  }
  WriteFile(file, ini);
}

// An X window dump (xwd, ZPixmap of 24 or 32 bits) as an image; null on anything else.
QImage DecodeXwd(const std::string& data) {
  // Reads the header's 32-bit big-endian field with this index. Past the end of the data it gives
  // 0, so a cut-off header fails the checks below instead of being read out of bounds.
  auto card = [&](size_t index) -> uint32_t {
    size_t at = index * 4;
    if (at + 4 > data.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  };
  uint32_t headerSize = card(0), format = card(2), width = card(4), height = card(5), byteOrder = card(7),
           bitsPerPixel = card(11), bytesPerLine = card(12), ncolors = card(19);
  // The fixed header is 25 fields of 4 bytes, hence 100; format 2 is ZPixmap. The bound on width
  // and height keeps the 32-bit products below from overflowing.
  if (data.size() < 100 || format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || width == 0 || height == 0 ||
      width > 16384 || height > 16384)
    return QImage();
  // 24-bit dumps (xwd writes one when a window of another visual is on the screen) are packed
  // three bytes a pixel in lines that may be longer than that.
  uint32_t bytesPerPixel = bitsPerPixel / 8;
  // The pixels follow the header, whose size includes the window's name, and the colour table of
  // 12 bytes an entry.
  size_t offset = size_t{headerSize} + size_t{ncolors} * 12;
  // The sum is made in size_t so that large header values cannot wrap. Once it fits, the row reads
  // below stay inside data.
  if (offset + size_t{bytesPerLine} * height > data.size() || bytesPerLine < width * bytesPerPixel) return QImage();
  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  for (uint32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(data.data() + offset + size_t{y} * bytesPerLine);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char* px = row + x * bytesPerPixel;
      // Builds the pixel byte by byte: 10 20 30 (hex) gives 0x302010 when the least significant
      // byte comes first and 0x102030 otherwise.
      uint32_t v = 0;
      for (uint32_t b = 0; b < bytesPerPixel; ++b)  // least significant byte first unless MSBFirst
        v |= uint32_t{px[byteOrder == 0 ? b : bytesPerPixel - 1 - b]} << (8 * b);
      // Format_RGB32 expects the top byte to be 0xff; a fourth byte from a 32-bit dump is masked
      // off.
      out[x] = 0xff000000u | (v & 0xffffffu);
    }
  }
  return image;
}

namespace {

// Outside a running test, as in the demo and the soak, there is no test info and the output folder
// is called "e2e".
std::string TestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info ? std::string(info->test_suite_name()) + "." + info->name() : "e2e";
}

// The value of one xprop line: after "NAME(TYPE) = " or, for window lists, "NAME(TYPE): window
// id # "; "" when absent.
std::string XpropValue(const std::string& text, const std::string& name) {
  // The opening bracket ends the name: without it "_NET_CLIENT_LIST" would also match the line of
  // "_NET_CLIENT_LIST_STACKING".
  size_t at = text.find(name + "(");
  if (at == std::string::npos) return "";
  size_t end = text.find('\n', at);
  std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  size_t close = line.find(')');
  if (close == std::string::npos) return "";
  std::string rest = line.substr(close + 1);
  // "_NET_WM_PID(CARDINAL) = 4711" gives "4711". A property that is not set is printed without
  // either lead and ends as "".
  for (const char* lead : {" = ", ": window id # "})
    if (rest.rfind(lead, 0) == 0) return rest.substr(std::string(lead).size());
  return "";
}

// Reads the number after the first occurrence of the label; atoi skips the blanks and accepts a
// minus sign. A missing label gives 0, which cannot be told from a real 0.
int XwininfoNumber(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + label.size());
}

// Whether a compositing manager runs on the display: it owns the screen's _NET_WM_CM_Sn
// selection (EWMH), which it takes once it has redirected the windows.
bool CompositorRunning(const std::string& display) {
  int screen = 0;
  // xcb_connect returns an object even when it fails, so the error is asked for separately and the
  // disconnect at the end is due in either case. It also fills screen from the display name: ":99"
  // means screen 0 and the selection _NET_WM_CM_S0.
  xcb_connection_t* conn = xcb_connect(display.c_str(), &screen);
  bool owned = false;
  if (!xcb_connection_has_error(conn)) {
    std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (atom) {
      xcb_get_selection_owner_reply_t* owner =
          xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, atom->atom), nullptr);
      // The reply is null when the request failed. Replies are allocated with malloc and have to
      // be freed by the receiver.
      owned = owner && owner->owner != XCB_NONE;
      std::free(owner);
      std::free(atom);
    }
  }
  xcb_disconnect(conn);
  return owned;
}

// The root window's contents (GetImage), for a 24-bit screen of 32-bit little-endian pixels (as
// Xvfb's); null otherwise.
QImage GrabRoot(const std::string& display) {
  int screenNo = 0;
  xcb_connection_t* conn = xcb_connect(display.c_str(), &screenNo);
  QImage image;
  if (!xcb_connection_has_error(conn)) {
    const xcb_setup_t* setup = xcb_get_setup(conn);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // Moves on to the screen the display name asked for; screens can only be reached by stepping
    // through the iterator.
    for (int i = 0; i < screenNo && it.rem; ++i) xcb_screen_next(&it);
    xcb_screen_t* screen = it.data;
    int bitsPerPixel = 0;
    // The depth alone does not give the size of a pixel in memory: a depth of 24 may be stored in
    // 24 or 32 bits, and the server's format list says which.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
      if (screen && f.data->depth == screen->root_depth) bitsPerPixel = f.data->bits_per_pixel;
    if (screen && screen->root_depth == 24 && bitsPerPixel == 32 &&
        setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) {
      const int w = screen->width_in_pixels, h = screen->height_in_pixels;
      xcb_get_image_reply_t* reply =
          xcb_get_image_reply(conn,
                              xcb_get_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                            static_cast<uint16_t>(w), static_cast<uint16_t>(h), ~0u),
                              nullptr);
      // QImage wraps the buffer without knowing its length, so the length has to match 4 bytes a
      // pixel exactly.
      if (reply && xcb_get_image_data_length(reply) == w * h * 4) {
        QImage raw(xcb_get_image_data(reply), w, h, w * 4, QImage::Format_RGB32);
        // raw only borrows the reply's memory, which is freed below; copy() makes an image that
        // owns its pixels.
        image = raw.copy();
      }
      std::free(reply);
    }
  }
  xcb_disconnect(conn);
  return image;
}

}  // namespace

// Sets up everything except the program itself, which the test starts with StartProgram. It may
// return early, so a test has to check for an error before using the rest.
E2eFixture::E2eFixture(E2eOptions options) : options_(std::move(options)) {
  const char* base = std::getenv("TAVRO_E2E_OUTPUT");
  outputDir_ = (base && *base ? std::string(base) + "/" : BinDir() + "../e2e-output/") + TestName() + "/";
  std::error_code ec;
  // Emptied first, so that screenshots and logs of an earlier run of the same test do not mix with
  // the new ones.
  fs::remove_all(outputDir_, ec);
  fs::create_directories(outputDir_, ec);
  // With a programFolder given, the program is expected to be there already; otherwise it goes
  // into the fixture's temporary folder.
  installDir_ = options_.programFolder.empty() ? root_.File("install/") : options_.programFolder + "/";
  homeDir_ = options_.home.empty() ? root_.File("home/") : options_.home + "/";
  for (const char* dir : {"install", "config", "cache", "data", "appdata", "runtime", "ibus-components"})
    fs::create_directories(root_.File(dir), ec);
  fs::create_directories(homeDir_, ec);
  ::chmod(root_.File("runtime").c_str(), 0700);
  if (!options_.account.empty()) {
    const passwd* pw = ::getpwnam(options_.account.c_str());
    if (!pw) {
      Fail("no account " + options_.account);
      return;
    }
    AccountIds ids{pw->pw_uid, pw->pw_gid, {}};
    // getgrouplist takes the room available in count and writes back the number of groups. If 64
    // are not enough it returns a negative value, and the list falls back to the primary group
    // alone.
    int count = 64;
    ids.groups.resize(count);
    if (::getgrouplist(options_.account.c_str(), pw->pw_gid, ids.groups.data(), &count) < 0) count = 0;
    ids.groups.resize(count > 0 ? count : 0);
    if (ids.groups.empty()) ids.groups.push_back(pw->pw_gid);
    account_ = ids;
    // The fixture's folder is passed through (its program folder is root's), the account's own
    // folders are the account's.
    ::chmod(root_.path().c_str(), 0755);
    for (const std::string& dir : {homeDir_, root_.File("config"), root_.File("cache"), root_.File("runtime")})
      GiveTo(dir, *account_);
    ::chmod(homeDir_.c_str(), 0700);
  }
  // The order matters: the simulator is configured with prosody's port and certificate, and the
  // installation adds to the settings.ini in the folder the simulator was given.
  if (StartDesktop() && StartServers()) WriteInstallation();
}

// Says whether the account exists, creating it when the tests run as root. On failure *why holds
// the reason.
bool TestAccount(const std::string& name, std::string* why) {
  if (::getpwnam(name.c_str())) return true;
  if (::geteuid() != 0) {
    *why = "no account " + name + " and not root, so none can be made (useradd " + name + ")";
    return false;
  }
  std::string out;
  // The account is looked up again after a failed useradd, since another test process may have
  // created it in between; that counts as success.
  if (RunHere({"useradd", "--no-create-home", "--home-dir", "/nonexistent", "--shell", "/usr/sbin/nologin",
               "--user-group", name},
              &out) != 0 &&
      !::getpwnam(name.c_str())) {
    *why = "useradd " + name + " failed: " + out;
    return false;
  }
  return true;
}

E2eFixture::~E2eFixture() {
  // Every callback the client made into a page is what the integration guide publishes (in a
  // test: the demo and the soak run the harness too).
  if (sim_ && ::testing::UnitTest::GetInstance()->current_test_info()) {
    // Read before sim_ is released below, because the page results are kept by the simulator. A
    // callback without a schema is not judged.
    for (SimEvent& e : PageResults("callback")) {
      const std::string schema = CallbackSchema(e.notes["name"]);
      const std::string violation = schema.empty() ? "" : SchemaViolation(schema, e.notes["value"]);
      if (!violation.empty()) ADD_FAILURE() << e.notes["name"] << " off its schema: " << violation;
    }
  }
  // The program goes first, while its servers and its desktop still answer, so it can shut down in
  // order and finish its logs.
  StopProgram();
  if (compositorPid_ > 0) Stop(compositorPid_, std::chrono::seconds(3));
  // Copied while prosody_ and the temporary folder still exist, and after the program has written
  // its last lines.
  CollectOutput();
  sim_.reset();
  prosody_.Stop();
  // Reverse order of starting: the helpers that use the session bus end before the bus does. The X
  // server follows last of all.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) Stop((*it)->pid, std::chrono::seconds(3));
  children_.clear();
  xvfb_.reset();
}

// Only the first message is kept, since later failures tend to follow from it. It returns false so
// that a caller can write "return Fail(...)".
bool E2eFixture::Fail(const std::string& message) {
  if (error_.empty()) error_ = message;
  return false;
}

// Variables for the window manager as NAME=value entries. It needs busAddress_, so it may be
// called only after the session bus has reported it.
std::vector<std::string> E2eFixture::DesktopEnvironment() const {
  return {"HOME=" + homeDir_,
          "XDG_CONFIG_HOME=" + root_.File("config"),
          "XDG_CACHE_HOME=" + root_.File("cache"),
          "XDG_DATA_HOME=" + root_.File("data"),
          "XDG_RUNTIME_DIR=" + root_.File("runtime"),
          "DBUS_SESSION_BUS_ADDRESS=" + busAddress_};
}

// Starts a helper client with the program's environment but under the test's own account, and
// registers it for the destructor. With firstLine given it waits up to 10 seconds for a line,
// typically a sign that the client is ready.
pid_t E2eFixture::StartClient(const std::vector<std::string>& args, std::string* firstLine) {
  std::vector<std::string> command = args;
  // A tool from the build folder wins over one of the same name on PATH.
  if (fs::exists(BinDir() + command[0])) command[0] = BinDir() + command[0];
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  pid_t pid = Spawn(command, ProgramEnvironment(), outputDir_ + "clients.log", fds[1]);
  ::close(fds[1]);
  // The read end is closed right after this line, so a client should write nothing further to
  // stdout; its stderr goes to clients.log.
  std::string line = pid > 0 && firstLine ? ReadLine(fds[0], std::chrono::seconds(10)) : "";
  ::close(fds[0]);
  if (firstLine) *firstLine = line;
  if (pid > 0) children_.push_back(std::make_unique<Child>(Child{"client " + args[0], pid}));
  return pid;
}

// Acts only on processes in children_; another pid is ignored. The loop has to end after the
// erase, which invalidates the iterator.
void E2eFixture::StopClient(pid_t pid) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if ((*it)->pid == pid) {
      Stop(pid, std::chrono::seconds(2));
      children_.erase(it);
      return;
    }
  }
}

// Starts the X server, the session bus, the window manager, the compositor, the panel and IBus.
// Each step waits until the service answers, because the next one depends on it.
bool E2eFixture::StartDesktop() {
  xvfb_ = std::make_unique<XvfbFixture>(options_.screen);
  if (!xvfb_->ok()) return Fail("Xvfb: " + xvfb_->error());
  auto desktopEnv = EnvironmentWith({{"HOME", homeDir_}, {"XDG_CONFIG_HOME", root_.File("config")}});

  // A session bus of the fixture's own, for the window manager (xfwm4's settings daemon is
  // started on it), the program and its input-method daemon.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Fail("pipe failed");
  const AccountIds* as = account_ ? &*account_ : nullptr;
  // --nofork keeps the daemon under the pid that Spawn returned, and --print-address=1 makes it
  // write its address to stdout, which is the pipe read below.
  pid_t bus = Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"}, desktopEnv,
                    outputDir_ + "dbus.log", fds[1], "", as);
  ::close(fds[1]);
  // The write end is closed by now, so a daemon that dies at once ends the read immediately
  // instead of using up the 10 seconds.
  busAddress_ = bus > 0 ? ReadLine(fds[0], std::chrono::seconds(10)) : "";
  ::close(fds[0]);
  // Registered before the address is checked, so that a daemon that printed nothing is still
  // stopped.
  if (bus > 0) children_.push_back(std::make_unique<Child>(Child{"dbus", bus}));
  if (busAddress_.empty()) return Fail("dbus-daemon did not report its address");

  // With the window manager: the program's windows are managed, stacked and focused as on a desktop.
  if (options_.windowManager != XvfbFixture::WindowManager::None &&
      !xvfb_->StartWindowManager(options_.windowManager, DesktopEnvironment()))
    return Fail("Xvfb with " + XvfbFixture::Name(options_.windowManager) + ": " + xvfb_->error());

  if (options_.compositor && !StartCompositor()) return Fail(LastWait());

  // The panel. Now and then openbox, just started, leaves the first panel unmapped and without
  // its strut (about one start in ten under load): a panel that is not in place within a few
  // seconds is started again. A manager with a taskbar of its own (icewm, fluxbox) reserves its
  // strip too.
  for (int attempt = 1; options_.panel; ++attempt) {
    if (::pipe2(fds, O_CLOEXEC) != 0) return Fail("pipe failed");
    // atoi stops at the first "x": a screen of "1280x800x24" gives 1280. The height is read the
    // same way further down, from the text after that "x".
    int width = std::atoi(options_.screen.c_str());
    pid_t pid = Spawn({BinDir() + "fake-panel", std::to_string(width > 0 ? width : 1280), "40"}, desktopEnv,
                      outputDir_ + "panel.log", fds[1]);
    ::close(fds[1]);
    panelId_ = pid > 0 ? ReadLine(fds[0], std::chrono::seconds(10)) : "";
    ::close(fds[0]);
    // A panel that was mapped prints its window id, such as 0x400001; anything else means that it
    // did not get that far.
    if (panelId_.rfind("0x", 0) != 0) {
      // Not mapped by a window manager still busy with its own start (the panel asks for up to
      // 10 s): once more, as a panel whose strip is not reserved.
      Stop(pid, std::chrono::seconds(1));
      if (attempt == 3) return Fail("the desktop panel did not start (not mapped by the window manager, 3 tries)");
      continue;
    }
    int screenHeight = std::atoi(options_.screen.substr(options_.screen.find('x') + 1).c_str());
    if (WaitUntil(
            "the window manager reserves the panel's strip",
            [&] {
              // The work area is x, y, width and height, so y plus height is its lower edge. On a
              // screen 800 high it has to be 760 or less, which leaves the panel's 40 pixels free.
              std::vector<long> area = WorkArea();
              return PanelVisible() && area.size() == 4 && area[1] + area[3] <= screenHeight - 40;
            },
            std::chrono::seconds(4))) {
      // Registered only once it is in place; the attempts that failed were stopped on the spot.
      children_.push_back(std::make_unique<Child>(Child{"panel", pid}));
      break;
    }
    Stop(pid, std::chrono::seconds(1));
    if (attempt == 3) {
      std::string seen;
      for (long v : WorkArea()) seen += std::to_string(v) + " ";
      return Fail(LastWait() + " (work area " + seen + (PanelVisible() ? "panel visible)" : "panel not visible)"));
    }
  }

  if (options_.inputMethods) {
    // The daemon's socket where its account may make it.
    ibusAddress_ = "unix:path=" + root_.File(account_ ? "runtime/ibus.sock" : "ibus.sock");
    std::string componentPath, configService = "--config=disable", preload;
    std::vector<std::string> engineNames;
    if (options_.systemInputMethods) {
      // Debian's pinyin engine among the system's components; the daemon starts it on first use.
      componentPath = kSystemIBusComponents;
      if (!fs::exists(componentPath + "/libpinyin.xml"))
        return Fail("ibus-libpinyin is not installed (scripts/install-deps.sh)");
      if (::access(kIBusMemoryConfig, X_OK) != 0) return Fail(std::string("no ") + kIBusMemoryConfig);
      configService = std::string("--config=") + kIBusMemoryConfig;
      engineNames = {"libpinyin"};
      preload = "['libpinyin']";
    } else {
      componentPath = root_.File("ibus-components");
      std::string engine = BinDir() + "fake-ibus-engine";
      std::string engines;
      // Builds one engine entry for each test engine. Their longnames are what the allowed names
      // in WriteInstallation refer to.
      for (auto [name, longname] : {std::pair{"test-pinyin", "拼音"}, std::pair{"test-wubi", "五笔"}})
        engines += std::string("<engine><name>") + name +
                   "</name><language>zh_CN</language><license>GPL</license>"
                   "<author>test</author><layout>us</layout><longname>" +
                   longname + "</longname><description>" + longname + "</description><rank>1</rank></engine>";
      // The daemon reads this component file to learn the engines, and runs the exec line when one
      // of them is needed.
      WriteFile(root_.File("ibus-components/test-engines.xml"),
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<component><name>org.tavro.test.Engines</name>"
                "<description>test engines</description><exec>" +
                    engine +
                    " test-pinyin test-wubi</exec>"
                    "<version>1.0</version><author>test</author><license>GPL</license><homepage>none</homepage>"
                    "<textdomain>none</textdomain><engines>" +
                    engines + "</engines></component>\n");
      engineNames = {"test-pinyin", "test-wubi"};
      preload = "['test-wubi', 'test-pinyin']";
    }
    // With GSETTINGS_BACKEND=keyfile, set in ProgramEnvironment, GSettings keeps its values in
    // this file under XDG_CONFIG_HOME. EnabledInputMethods reads the same file back.
    fs::create_directories(root_.File("config/glib-2.0/settings"));
    WriteFile(root_.File("config/glib-2.0/settings/keyfile"),
              "[desktop/ibus/general]\npreload-engines=" + preload + "\n");
    // The folder was handed over in the constructor, but the files made since then belong to the
    // test's account, so it is done again.
    if (account_) GiveTo(root_.File("config"), *account_);
    // Taken after ibusAddress_ is set, so that the ibus command below reaches this daemon and not
    // one of the surrounding desktop.
    auto env = ProgramEnvironment();
    env.push_back("IBUS_COMPONENT_PATH=" + componentPath);
    pid_t ibus = Spawn({"ibus-daemon", "--panel=disable", "--emoji-extension=disable", configService, "--cache=refresh",
                        "--address=" + ibusAddress_},
                       env, outputDir_ + "ibus.log", -1, "", as);
    if (ibus <= 0) return Fail("cannot start ibus-daemon");
    children_.push_back(std::make_unique<Child>(Child{"ibus", ibus}));
    std::string listed;
    if (!WaitUntil(
            "IBus lists the engines",
            [&] {
              // The exit code does not matter: while the daemon is starting the command may fail,
              // and the list then lacks the names and is asked for again.
              RunWithEnv({"ibus", "list-engine"}, env, &listed, std::chrono::seconds(5), as);
              return std::all_of(engineNames.begin(), engineNames.end(),
                                 [&](const std::string& name) { return listed.find(name) != std::string::npos; });
            },
            std::chrono::seconds(15)))
      return Fail(LastWait());
  }
  return true;
}

// Starts prosody before the simulator, whose arguments carry prosody's port, domain and
// certificate file. The accounts are registered once both are running.
bool E2eFixture::StartServers() {
  std::string error;
  if (!prosody_.Start(&error)) return Fail("prosody: " + error);
  // Differs from run to run, as it is made of the process id and the time.
  proctorPassword_ = "proctor-" + std::to_string(::getpid()) + "-" + std::to_string(std::time(nullptr));
  RecordSecret("proctor_password", proctorPassword_);
  SimFixture::Options o;
  o.installDir = installDir_;
  for (const std::string& kv : std::vector<std::string>{
           "im.host=127.0.0.1", "im.port=" + std::to_string(prosody_.port()), "im.domain=" + prosody_.domain(),
           "im.ca_file=" + prosody_.caFile(), "im.proctor_user=proctor", "im.proctor_password=" + proctorPassword_}) {
    o.args.push_back("--config");
    o.args.push_back(kv);
  }
  for (const std::string& kv : options_.simConfig) {
    o.args.push_back("--config");
    o.args.push_back(kv);
  }
  sim_ = std::make_unique<SimFixture>(o);
  if (!sim_->Running()) return Fail("simulator: " + sim_->Error());
  if (!RegisterSimImAccounts(*sim_, prosody_, &error)) return Fail(error);
  if (!prosody_.RegisterUser("proctor", proctorPassword_)) return Fail("cannot register the proctor's IM account");
  // The certificates lie in private folders of the test's account, and the program under the other
  // account has to read them to accept the servers.
  if (account_) {
    LetEveryoneRead(prosody_.caFile());
    LetEveryoneRead(sim_->CaFile());
  }
  return true;
}

namespace {

// What the program folder holds of the program: the program, the modules it loads from beside
// itself (the camera and cascade modules on first use), its helper and the face models (the build
// keeps a copy beside the program); the crash sender only where asked.
bool PlaceProgram(const std::string& folder, bool crashSender) {
  const std::string bin = BinDir();
  std::error_code ec;
  fs::create_directories(folder + "models", ec);
  std::vector<std::string> files = {"TavroWebExamSystem", "libHwStamp.so", "libTavroCamera.so", "libTavroCascade.so",
                                    "dummy_cmd"};
  if (crashSender) files.push_back("crash_sender");
  for (const std::string& file : files)
    if (!LinkOrCopy(bin + file, folder + file)) return false;
  // Models are copied, not linked, and one that is already there stays as it is, since copy_file
  // without options does not overwrite. Errors end in ec and do not fail the placement.
  for (const auto& model : fs::directory_iterator(bin + "models", ec))
    fs::copy_file(model.path(), folder + "models/" + model.path().filename().string(), ec);
  return true;
}

}  // namespace

// Takes the folder with or without a closing slash; it must not be empty. Unlike the fixture's own
// installation, this one includes the crash sender.
bool E2eFixture::InstallProgram(const std::string& folder) {
  return PlaceProgram(folder.back() == '/' ? folder : folder + "/", true);
}

// Completes the program folder. The test's settings are added first, because both tools below are
// given that settings.ini and have to work with the values the program will see.
bool E2eFixture::WriteInstallation() {
  std::string bin = BinDir();
  // The prefix is put directly before the tool's name, so a folder given here needs its closing
  // slash.
  const std::string tools = options_.toolPrefix.empty() ? bin : options_.toolPrefix;
  if (options_.programFolder.empty() && !PlaceProgram(installDir_, false)) return Fail("cannot place the program");
  // Settings the test adds, under their sections of the simulator's settings.ini.
  AddSettings(installDir_ + "settings.ini", options_.settings);
  // What the platform delivers with an installation: the unit's database, the input-method rules
  // (the protected name of the allowed engine), the face window's instructions.
  if (RunHere({tools + "make-unit-db", "--db", installDir_ + "UserExamInfo.db", "--unit-id", options_.unitId,
               "--unit-name", "示范学校", "--token", "e2e-token", "--third", "0", "--settings",
               installDir_ + "settings.ini", "--force"}) != 0)
    return Fail("make-unit-db failed");
  // Debian's pinyin engine is "Intelligent Pinyin" (智能拼音 in a Chinese locale).
  std::vector<std::string> allowedNames = {"拼音"};
  if (options_.systemInputMethods) allowedNames = {"拼音", "智能拼音", "Intelligent Pinyin"};
  std::string allowed;
  for (const std::string& name : allowedNames) {
    std::string protectedName;
    // Each name is run through the tool separately and its output taken without the line end,
    // since a newline inside the field would cut the list off.
    if (RunHere({tools + "protect-value", "--settings", installDir_ + "settings.ini", name}, &protectedName) != 0)
      return Fail("protect-value failed");
    while (!protectedName.empty() && (protectedName.back() == '\n' || protectedName.back() == '\r'))
      protectedName.pop_back();
    // Joined with "|" between the values and none at the ends: three names give a|b|c.
    allowed += (allowed.empty() ? "" : "|") + protectedName;
  }
  WriteFile(installDir_ + "config.ini",
            "[USE_INPUT]\r\nfield=" + allowed + "\r\n[DEFAULT_INPUT]\r\nfield=" + allowed + "\r\n");
  WriteFile(installDir_ + "face_check_config.ini",
            "[info]\r\nfield_count=2\r\nfield_1=请正对摄像头，保持面部在画面中央\r\nfield_2=请按提示眨眼\r\n");
  if (account_) {
    // As an administrator delivers them: everybody reads, only root writes.
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(installDir_, ec)) {
      struct stat st {};
      // Links are skipped because chmod would change their target. Folders and files with the
      // owner's execute bit get 0755, the rest 0644.
      if (::lstat(e.path().c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
      ::chmod(e.path().c_str(), S_ISDIR(st.st_mode) || (st.st_mode & S_IXUSR) ? 0755 : 0644);
    }
    ::chmod(installDir_.c_str(), 0755);
  }
  return true;
}

// The test's environment with the desktop's addresses and folders put in; an empty value removes
// the variable. Without input methods ibusAddress_ is empty, so the program is given no IBus
// address.
std::vector<std::string> E2eFixture::ProgramEnvironment() const {
  std::map<std::string, std::string> changes = {
      {"DISPLAY", xvfb_ ? xvfb_->display() : ""},
      {"QT_QPA_PLATFORM", "xcb"},
      {"DBUS_SESSION_BUS_ADDRESS", busAddress_},
      {"IBUS_ADDRESS", ibusAddress_},
      {"GSETTINGS_BACKEND", "keyfile"},
      {"HOME", homeDir_},
      {"XDG_CONFIG_HOME", root_.File("config")},
      {"XDG_CACHE_HOME", root_.File("cache")},
      {"XDG_DATA_HOME", root_.File("data")},
      {"XDG_RUNTIME_DIR", root_.File("runtime")},
      {"TAVRO_COMMON_APPDATA", root_.File("appdata")},
      {"LANG", "C.UTF-8"},
      {"LC_ALL", ""},
      {"QT_LOGGING_RULES", options_.qtLoggingRules},
      {"QTWEBENGINE_CHROMIUM_FLAGS", ""},
      {"QTWEBENGINE_REMOTE_DEBUGGING", ""},
      {"SESSION_MANAGER", ""},
      // An X11 session, whatever desktop runs the tests (in a Wayland one the start would stop).
      {"XDG_SESSION_TYPE", "x11"},
      {"WAYLAND_DISPLAY", ""},
  };
  if (account_) {
    // An account's own defaults: ~/.local/share, ~/.local/state, no folder chosen for it.
    for (const char* name : {"TAVRO_COMMON_APPDATA", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                             "TAVRO_E2E_OUTPUT", "TAVRO_SECRETS_FILE"})
      changes[name] = "";
    changes["USER"] = changes["LOGNAME"] = options_.account;
  }
  // Applied last, so a test can override any value above, or remove a variable by giving an empty
  // one.
  for (const auto& [name, value] : options_.environment) changes[name] = value;
  return EnvironmentWith(changes);
}

// Starts the program from the installation folder. A second start is refused unless KillProgram
// has reset the pid in between; a program that ended by itself still counts as started.
bool E2eFixture::StartProgram() {
  if (!ok()) return false;
  if (programPid_ > 0) return Fail("the program was started already");
  programEnded_ = false;
  // The working folder is the home folder, as when a user starts it, so relative paths do not
  // resolve to the installation.
  programPid_ = Spawn({installDir_ + "TavroWebExamSystem"}, ProgramEnvironment(), outputDir_ + "program.log", -1,
                      homeDir_, account_ ? &*account_ : nullptr);
  if (programPid_ <= 0) return Fail("cannot start the program");
  return true;
}

// Ends the program with no chance to clean up, to test what it finds at its next start.
void E2eFixture::KillProgram() {
  if (programPid_ <= 0) return;
  ::kill(programPid_, SIGKILL);
  ::waitpid(programPid_, nullptr, 0);
  // Resetting the pid is what allows another StartProgram; StopProgram leaves it set.
  programPid_ = -1;
  programEnded_ = true;
}

// Starts the program through another command, such as a launcher. launched_ makes IsProgramProcess
// accept descendants of that command and StopProgram signal its whole group.
bool E2eFixture::StartProgram(const std::vector<std::string>& command) {
  if (!ok()) return false;
  if (programPid_ > 0) return Fail("the program was started already");
  programEnded_ = false;
  launched_ = true;
  programPid_ =
      Spawn(command, ProgramEnvironment(), outputDir_ + "program.log", -1, homeDir_, account_ ? &*account_ : nullptr);
  if (programPid_ <= 0) return Fail("cannot start " + command.at(0));
  return true;
}

bool E2eFixture::IsProgramProcess(pid_t pid) const {
  // The program itself, or (started through a launcher) one of the launcher's descendants.
  for (int depth = 0; pid > 1 && depth < 16; ++depth) {
    if (pid == programPid_) return true;
    // Started directly, only the process itself counts, so its parents are not looked at.
    if (!launched_) return false;
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The name in /proc/<pid>/stat stands in brackets and may itself hold blanks and brackets, so
    // parsing starts after the last one: "812 (a (b) c) S 640" gives state S and parent 640.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return false;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) return false;
    // Goes one step up towards the command. The loop ends at process 1 or after 16 steps.
    pid = parent;
  }
  return false;
}

// Checks and reaps in one. The exit code is available only once, so it is stored in programStatus_
// and programEnded_ keeps later calls from asking again.
bool E2eFixture::ProgramRunning() {
  if (programPid_ <= 0 || programEnded_) return false;
  if (Ended(programPid_, &programStatus_)) programEnded_ = true;
  return !programEnded_;
}

// False also when no program was ever started, since the condition asks for a valid pid too.
// *status is written only when the program ended in time.
bool E2eFixture::WaitProgramExit(Limit limit, int* status) {
  bool ended = WaitUntil(
      "the program ends", [&] { return !ProgramRunning() && programPid_ > 0; }, limit);
  if (ended && status) *status = programStatus_;
  return ended;
}

void E2eFixture::StopProgram() {
  if (!ProgramRunning()) return;
  // A negative pid addresses the process group, which the child made its own in Spawn, so the test
  // process is not in it.
  if (launched_) ::kill(-programPid_, SIGTERM);  // the launcher and everything it started
  Stop(programPid_, std::chrono::seconds(10));
  programEnded_ = true;
}

// Joins the contents of the module's log files, whatever comes before the module in their names.
// The folder is listed in no fixed order, so the text need not be in order of time across files.
std::string E2eFixture::ProgramLog(const std::string& module) const {
  std::string text;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(LogDir(), ec)) {
    std::string name = entry.path().filename().string();
    // The size check keeps the start position from going below zero. For module "main.txt" and
    // file "20_main.txt" the comparison starts at 11 - 8 - 1 = 2 and sees "_main.txt".
    if (name.size() > module.size() &&
        name.compare(name.size() - module.size() - 1, std::string::npos, "_" + module) == 0)
      text += ReadFile(entry.path().string());
  }
  return text;
}

// Under another account the variables that choose folders are removed in ProgramEnvironment, so
// the program uses the defaults below its home.
std::string E2eFixture::AppDataDir() const {
  return account_ ? homeDir_ + ".local/share/TavroWebExamSystem/" : root_.File("appdata/");
}

std::string E2eFixture::LogDir() const {
  return account_ ? homeDir_ + ".local/state/TavroWebExamSystem/log/" : installDir_ + "log/";
}

std::string E2eFixture::ProgramOutput() const { return ReadFile(outputDir_ + "program.log"); }

// A summary for a failed wait: the requests the simulator received, and the last line of up to six
// of the newest logs.
std::string E2eFixture::WhatHappened() const {
  // The requests in the order they first came, each with its count.
  std::vector<std::pair<std::string, int>> requests;
  if (sim_) {
    for (const SimEvent& e : sim_->Events()) {
      // A linear search in a vector and not a map, which would lose the order of first arrival.
      auto it = std::find_if(requests.begin(), requests.end(), [&](const auto& r) { return r.first == e.endpoint; });
      if (it == requests.end()) requests.emplace_back(e.endpoint, 1);
      else ++it->second;
    }
  }
  std::string out = "the simulator got: ";
  if (requests.empty()) out += "no request";
  for (size_t i = 0; i < requests.size(); ++i)
    out +=
        (i ? ", " : "") + requests[i].first + (requests[i].second > 1 ? " x" + std::to_string(requests[i].second) : "");
  // The last line of each of the newest logs: where the program got to.
  std::vector<std::pair<fs::file_time_type, fs::path>> logs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(LogDir(), ec))
    if (entry.is_regular_file(ec)) logs.emplace_back(entry.last_write_time(ec), entry.path());
  // Newest first, since the files written last show best where the program stopped.
  std::sort(logs.begin(), logs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  out += "\nits newest logs (" + LogDir() + (logs.empty() ? ": none)" : ")");
  for (size_t i = 0; i < logs.size() && i < 6; ++i) {
    std::string text = ReadFile(logs[i].second.string());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    size_t start = text.find_last_of('\n');
    std::string last = start == std::string::npos ? text : text.substr(start + 1);
    if (last.size() > 240) last = last.substr(0, 240) + "...";
    out += "\n  " + logs[i].second.filename().string() + ": " + last;
  }
  return out;
}

// Polls every 100 ms. The condition is tested before the clock, so one that already holds succeeds
// even with a limit of zero. On failure lastWait_ says what was waited for and why it ended; on
// success it is cleared.
bool E2eFixture::WaitUntil(const std::string& what, const std::function<bool()>& condition, Limit limit) {
  auto deadline = Clock::now() + limit;
  // Only a program alive at the start of the wait can cut it short. A wait made before the start
  // or after the end of the program runs to its limit.
  bool wasRunning = programPid_ > 0 && !programEnded_;
  std::optional<Clock::time_point> diedAt;
  for (;;) {
    if (condition()) {
      lastWait_.clear();
      return true;
    }
    // A program that died cannot make anything else happen: a short grace for what it left
    // behind (a server noticing the dropped connection), then the wait fails at once.
    if (wasRunning && !diedAt && !ProgramRunning()) diedAt = Clock::now();
    // The 2 seconds count from the moment the death was noticed, and the condition is still polled
    // during them.
    if (Clock::now() >= deadline || (diedAt && Clock::now() - *diedAt > std::chrono::seconds(2))) {
      lastWait_ = "waited for " + what + ": " +
                  (diedAt ? "the program ended (exit status " + std::to_string(programStatus_) + ")"
                          : "not within " + std::to_string(limit.count()) + " ms");
      if (wasRunning) lastWait_ += "\n" + WhatHappened();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Looks through all requests to the endpoint so far, including those from before the call, and
// returns the first one that matches.
std::optional<SimEvent> E2eFixture::WaitEvent(const std::string& endpoint,
                                              const std::function<bool(const SimEvent&)>& match, Limit limit) {
  std::optional<SimEvent> found;
  WaitUntil(
      "a request to " + endpoint,
      [&] {
        for (const SimEvent& e : sim_->Events(endpoint))
          if (match(e)) {
            found = e;
            return true;
          }
        return false;
      },
      limit);
  return found;
}

// An empty name or page matches any value; the kind has to be equal.
std::vector<SimEvent> E2eFixture::PageResults(const std::string& kind, const std::string& name,
                                              const std::string& page) const {
  std::vector<SimEvent> out;
  for (SimEvent& e : sim_->Events("/sim/page-results"))
    if (e.notes["kind"] == kind && (name.empty() || e.notes["name"] == name) &&
        (page.empty() || e.notes["page"] == page))
      out.push_back(std::move(e));
  return out;
}

std::optional<SimEvent> E2eFixture::WaitPageResult(const std::string& kind, const std::string& name, Limit limit,
                                                   const std::string& page) {
  std::optional<SimEvent> found;
  WaitUntil(
      "page result " + kind + " " + name,
      [&] {
        auto results = PageResults(kind, name, page);
        // Takes the last result, not the first, so after a repeated action the latest one is
        // returned. A result from before the call satisfies the wait at once.
        if (!results.empty()) found = results.back();
        return found.has_value();
      },
      limit);
  return found;
}

// The whole log is searched, so text written before the call counts as well.
bool E2eFixture::WaitProgramLog(const std::string& module, const std::string& text, Limit limit) {
  return WaitUntil(
      "\"" + text + "\" in " + module, [&] { return ProgramLog(module).find(text) != std::string::npos; }, limit);
}

std::string E2eFixture::ProsodyLog() const { return ReadFile(prosody_.logFile()); }

// Returns the user's prosody session once it is online, or "" until then. It first finds the
// session by its login line, then follows that session's own lines.
std::string E2eFixture::ImSession(const std::string& user) const {
  std::string log = ProsodyLog(), session;
  std::string mark = "\tinfo\tAuthenticated as " + user + "@" + prosody_.domain() + "\n";
  // Goes through all logins of the user and keeps the last, so after a reconnect the new session
  // is the one examined.
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    size_t lineStart = log.rfind('\n', at);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    std::string head = log.substr(lineStart, at - lineStart);  // "Dec 21 14:44:08 c2s55a1d6045300"
    session = head.substr(head.rfind(' ') + 1);
  }
  if (session.empty()) return "";
  // Online as a peer sees it: the session announced itself (presence) and the server answered the
  // request that followed (the client's login ends with that answer).
  bool announced = false;
  // The blank before and the tab after keep a session id from matching inside a longer one.
  for (size_t at = log.find(" " + session + "\t"); at != std::string::npos;
       at = log.find(" " + session + "\t", at + 1)) {
    size_t end = log.find('\n', at);
    std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // The order counts: only a result sent after the presence completes the login, and a presence
    // of type unavailable does not announce anything.
    if (line.find("Received[c2s]: <presence") != std::string::npos && line.find("unavailable") == std::string::npos)
      announced = true;
    else if (announced && line.find("Sending[c2s]: <iq") != std::string::npos &&
             line.find("type='result'") != std::string::npos)
      return session;
  }
  return "";
}

bool E2eFixture::ImSessionEnded(const std::string& session) const {
  // With no session there is nothing that could have ended, so the empty result of ImSession may
  // be passed in.
  if (session.empty()) return false;
  std::string log = ProsodyLog();
  for (size_t at = log.find(" " + session + "\t"); at != std::string::npos;
       at = log.find(" " + session + "\t", at + 1)) {
    size_t end = log.find('\n', at);
    std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.find("Client disconnected") != std::string::npos) return true;
  }
  return false;
}

bool E2eFixture::WaitProsodyLog(const std::string& text, Limit limit) {
  return WaitUntil(
      "\"" + text + "\" in prosody's log", [&] { return ProsodyLog().find(text) != std::string::npos; }, limit);
}

// True says that the simulator answered 200 to the posted action, not that the login succeeded.
bool E2eFixture::PageLogin(const std::string& name, const std::string& password) {
  int status = 0;
  sim_->Post("/sim/page-actions",
             R"({"page":"login","action":"login","name":")" + JsonEscape(name) + R"(","password":")" +
                 JsonEscape(password) + "\"}",
             &status);
  return status == 200;
}

bool E2eFixture::PagePress(const std::string& page, const std::string& button, const std::string* arg) {
  std::string body = R"({"page":")" + JsonEscape(page) + R"(","action":"press","button":")" + JsonEscape(button) + "\"";
  // A null arg leaves the field out, whereas a pointer to "" sends an empty argument.
  if (arg) body += R"(,"arg":")" + JsonEscape(*arg) + "\"";
  int status = 0;
  sim_->Post("/sim/page-actions", body + "}", &status);
  return status == 200;
}

// --clearmodifiers releases modifier keys held at that moment, which would otherwise change the
// combination.
bool E2eFixture::Keys(const std::string& combo) { return RunHere({"xdotool", "key", "--clearmodifiers", combo}) == 0; }

bool E2eFixture::Type(const std::string& text) {
  // The pause of 30 ms between the keys gives the receiving window time to take each one.
  return RunHere({"xdotool", "type", "--delay", "30", "--clearmodifiers", text}) == 0;
}

// The coordinates are those of the whole screen. Moving and clicking are one xdotool command, so
// nothing can come between them.
bool E2eFixture::Click(int x, int y) {
  return RunHere({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"}) == 0;
}

bool E2eFixture::ProctorSend(const std::string& option, const std::string& json, const std::string& to) {
  // The password travels in the environment and not as an argument, so it does not show in the
  // list of processes.
  auto env = EnvironmentWith({{"PROCTOR_PASSWORD", proctorPassword_}});
  return RunWithEnv(
             {BinDir() + "proctor-send", "--host", "127.0.0.1", "--port", std::to_string(prosody_.port()), "--domain",
              prosody_.domain(), "--ca-file", prosody_.caFile(), "--user", "proctor", "--to", to, option, json},
             env) == 0;
}

// Asks the window manager for its windows and keeps those of the program that are visible. The
// list is in stacking order from bottom to top, so the last entry is the topmost window. It needs
// a window manager that maintains this list.
std::vector<XWindow> E2eFixture::ProgramWindows() {
  std::vector<XWindow> windows;
  std::string stacking;
  RunHere({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}, &stacking);
  static const std::regex idPattern("0x[0-9a-fA-F]+");
  std::string list = XpropValue(stacking, "_NET_CLIENT_LIST_STACKING");
  for (std::sregex_iterator it(list.begin(), list.end(), idPattern), end; it != end; ++it) {
    XWindow w;
    w.id = it->str();
    std::string props, info;
    RunHere({"xprop", "-id", w.id, "_NET_WM_PID", "_NET_WM_STATE", "_NET_WM_NAME"}, &props);
    // A window that was closed since the list was read, or that names no process, ends up with 0
    // and is skipped.
    w.pid = std::atoi(XpropValue(props, "_NET_WM_PID").c_str());
    if (w.pid <= 0 || !IsProgramProcess(w.pid)) continue;
    w.above = XpropValue(props, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos;
    // xprop prints text in quotes and they are kept, so a comparison should search for the title
    // instead of expecting equality.
    w.title = XpropValue(props, "_NET_WM_NAME");
    RunHere({"xwininfo", "-id", w.id}, &info);
    w.viewable = info.find("Map State: IsViewable") != std::string::npos;
    w.x = XwininfoNumber(info, "Absolute upper-left X:");
    w.y = XwininfoNumber(info, "Absolute upper-left Y:");
    w.width = XwininfoNumber(info, "Width:");
    w.height = XwininfoNumber(info, "Height:");
    if (w.viewable) windows.push_back(w);
  }
  return windows;
}

// False when the fixture has no panel, as panelId_ is then empty.
bool E2eFixture::PanelVisible() {
  if (panelId_.empty()) return false;
  std::string info;
  RunHere({"xwininfo", "-id", panelId_}, &info);
  return info.find("Map State: IsViewable") != std::string::npos;
}

// The property holds four numbers for each desktop and only the first desktop's are taken: "0, 0,
// 1280, 760, 0, 0, ..." gives 0, 0, 1280, 760. Fewer than four values mean that it is not set.
std::vector<long> E2eFixture::WorkArea() {
  std::string out;
  RunHere({"xprop", "-root", "_NET_WORKAREA"}, &out);
  std::vector<long> values;
  std::string list = XpropValue(out, "_NET_WORKAREA");
  for (size_t pos = 0; values.size() < 4 && pos < list.size();) {
    char* end = nullptr;
    long v = std::strtol(list.c_str() + pos, &end, 10);
    // strtol did not move forward, so no number stands here; without this exit the loop would
    // never end.
    if (end == list.c_str() + pos) break;
    values.push_back(v);
    pos = static_cast<size_t>(end - list.c_str());
    while (pos < list.size() && (list[pos] == ',' || list[pos] == ' ')) ++pos;
  }
  return values;
}

// Reads the engines from the settings file that StartDesktop wrote and the program may have
// changed since. The line preload-engines=['test-wubi', 'test-pinyin'] gives the two names in that
// order.
std::vector<std::string> E2eFixture::EnabledInputMethods() const {
  std::string text = ReadFile(root_.File("config/glib-2.0/settings/keyfile"));
  std::vector<std::string> names;
  size_t at = text.find("preload-engines=");
  if (at == std::string::npos) return names;
  std::string line = text.substr(at, text.find('\n', at) - at);
  static const std::regex quoted("'([^']*)'");
  for (std::sregex_iterator it(line.begin(), line.end(), quoted), end; it != end; ++it) names.push_back((*it)[1]);
  return names;
}

// Asks the running daemon for its current engine, under the account the daemon belongs to. The
// answer is "" without input methods or when the command fails.
std::string E2eFixture::GlobalInputMethod() const {
  if (ibusAddress_.empty()) return "";
  std::string out;
  if (RunWithEnv({"ibus", "engine"}, ProgramEnvironment(), &out, std::chrono::seconds(5),
                 account_ ? &*account_ : nullptr) != 0)
    return "";
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

QImage E2eFixture::ScreenImage() {
  if (!xvfb_ || !xvfb_->ok()) return QImage();
  // The root window's pixels, as the screen shows them (with a compositing manager: what it drew).
  QImage root = GrabRoot(display());
  if (!root.isNull()) return root;
  // xwd walks the windows on the screen and gives up when one of them goes away meanwhile; it
  // reads a window of another visual (a translucent one) from that window itself, not from the
  // screen, so it is the second choice.
  std::string dump = root_.File("screen.xwd");
  // A dump can fail because a window vanished during it, so it is tried three times.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (RunHere({"xwd", "-root", "-silent", "-out", dump}) != 0) continue;
    QImage image = DecodeXwd(ReadFile(dump));
    if (!image.isNull()) return image;
  }
  return QImage();
}

// Saves the screen as a numbered PNG in the output folder, for example "03-login.png" for the
// third one. Returns the file name, or "" when there was no picture or it could not be saved.
std::string E2eFixture::Screenshot(const std::string& stage) {
  char prefix[16];
  // The number goes up even when the picture fails, so a gap in the numbering marks a missed one.
  std::snprintf(prefix, sizeof prefix, "%02d-", ++shots_);
  std::string file = outputDir_ + prefix + stage + ".png";
  QImage image = ScreenImage();
  return !image.isNull() && image.save(QString::fromStdString(file), "PNG") ? file : "";
}

// The colour is 0xRRGGBB from a saved picture. -1 stands for an unreadable file or a point outside
// it and cannot be mistaken for a colour.
long E2eFixture::PixelAt(const std::string& shot, int x, int y) {
  QImage image(QString::fromStdString(shot));
  if (image.isNull() || x < 0 || y < 0 || x >= image.width() || y >= image.height()) return -1;
  return static_cast<long>(image.pixel(x, y) & 0xffffffu);
}

// Grabs the whole screen for each call; to compare several points of one moment, take a Screenshot
// and use PixelAt.
long E2eFixture::ScreenPixel(int x, int y) {
  QImage image = ScreenImage();
  if (image.isNull() || x < 0 || y < 0 || x >= image.width() || y >= image.height()) return -1;
  return static_cast<long>(image.pixel(x, y) & 0xffffffu);
}

// Reads the window's own content, with coordinates counted from its corner, and returns
// 0xAARRGGBB, unlike the two methods above, which give no alpha. A failed request gives -1.
long E2eFixture::WindowPixel(const std::string& windowId, int x, int y) {
  if (!xvfb_ || x < 0 || y < 0) return -1;
  // Base 0 lets strtoul accept the "0x..." form in which ProgramWindows reports ids.
  const auto window = static_cast<xcb_window_t>(std::strtoul(windowId.c_str(), nullptr, 0));
  xcb_connection_t* conn = xcb_connect(display().c_str(), nullptr);
  long pixel = -1;
  if (!xcb_connection_has_error(conn)) {
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(conn,
                            xcb_get_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(x),
                                          static_cast<int16_t>(y), 1, 1, ~0u),
                            nullptr);
    if (reply && xcb_get_image_data_length(reply) >= 4) {
      const uint8_t* p = xcb_get_image_data(reply);  // blue, green, red, alpha (LSB first)
      // Only a window of depth 32 has a meaningful fourth byte; others count as opaque. The bytes
      // 10 20 30 80 (hex) give 0x80302010 at depth 32 and 0xff302010 at depth 24.
      uint32_t alpha = reply->depth == 32 ? p[3] : 0xffu;
      pixel = static_cast<long>((alpha << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0]);
    }
    std::free(reply);
  }
  xcb_disconnect(conn);
  return pixel;
}

// Does nothing when one is already running. The process is kept in compositorPid_ and not in
// children_, so that a test can stop and start it in the middle.
bool E2eFixture::StartCompositor() {
  if (compositorPid_ > 0) return true;
  // xcompmgr's default mode: windows drawn as they are, alpha included, no shadows or fades.
  compositorPid_ =
      Spawn({"xcompmgr"}, EnvironmentWith({{"DISPLAY", display()}, {"HOME", homeDir_}}), outputDir_ + "compositor.log");
  if (compositorPid_ <= 0) {
    lastWait_ = "cannot start xcompmgr (scripts/install-deps.sh installs it)";
    return false;
  }
  // The process being alive is not enough: it counts as started once it owns the selection that
  // CompositorRunning checks.
  return WaitUntil(
      "the compositing manager", [&] { return CompositorRunning(display()); }, std::chrono::seconds(10));
}

bool E2eFixture::StopCompositor() {
  if (compositorPid_ <= 0) return true;
  Stop(compositorPid_, std::chrono::seconds(3));
  compositorPid_ = -1;
  // The X server drops the selection when the owner's connection closes, so this waits until
  // clients can see that compositing has ended.
  return WaitUntil(
      "the compositing manager gone", [&] { return !CompositorRunning(display()); }, std::chrono::seconds(10));
}

// Errors go into ec and are ignored, so a missing log neither fails the test nor stops the cleanup
// in the destructor.
void E2eFixture::CollectOutput() {
  std::error_code ec;
  if (fs::exists(LogDir(), ec))
    fs::copy(LogDir(), outputDir_ + "log", fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  fs::copy_file(prosody_.logFile(), outputDir_ + "prosody.log", fs::copy_options::overwrite_existing, ec);
}

}  // namespace testsupport
