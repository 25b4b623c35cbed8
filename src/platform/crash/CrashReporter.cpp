#include "platform/crash/CrashReporter.h"

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace crash {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kPathMax = PATH_MAX;
constexpr size_t kMaxFiles = 8;
constexpr size_t kMaxArgs = 24;
constexpr int kScreenshotWaitMs = 3000;

struct AttachedFile {
  char path[kPathMax];
  char name[256];  // the copy's name in the report
  char description[128];
};

// Everything the handler needs, prepared at installation: no allocation at the crash.
struct State {
  bool installed = false;
  unsigned flags = 0;
  char reportRoot[kPathMax] = {};  // ends in "/"
  char senderPath[kPathMax] = {};
  char properties[8192] = {};  // "name=value\n" lines
  size_t propertiesLength = 0;
  AttachedFile files[kMaxFiles] = {};
  size_t fileCount = 0;
  bool screenshot = false;
  // The sender's arguments; the report folder and the ready descriptor are filled at the crash.
  char argStore[8][kPathMax] = {};
  const char* argv[kMaxArgs] = {};
  size_t argc = 0;
  char reportDir[kPathMax] = {};
  char readyFd[16] = {};
  char parentPid[16] = {};
};

State g_state;
std::atomic_flag g_inHandler = ATOMIC_FLAG_INIT;
char g_altStack[64 * 1024];

// --- async-signal-safe helpers -----------------------------------------------------------------

struct Buffer {
  char* data;
  size_t cap;
  size_t len = 0;
  void Add(const char* s) {
    while (*s && len + 1 < cap) data[len++] = *s++;
    data[len] = '\0';
  }
  void AddNumber(long long v) {
    char digits[24];
    size_t n = 0;
    bool negative = v < 0;
    unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u && n < sizeof(digits));
    if (negative) Add("-");
    while (n) {
      char c[2] = {digits[--n], '\0'};
      Add(c);
    }
  }
  void AddTwo(int v) {
    if (v < 10) Add("0");
    AddNumber(v);
  }
};

void WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    length -= static_cast<size_t>(n);
  }
}

void WriteText(int fd, const char* text) { WriteAll(fd, text, std::strlen(text)); }

// UTC "YYYY-MM-DD hh:mm:ss" from seconds since 1970 (days to civil date, no library call).
void AddUtcTime(Buffer& b, long long seconds) {
  long long days = seconds / 86400, rest = seconds % 86400;
  long long z = days + 719468, era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097, yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400, doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153, d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
  b.AddNumber(m <= 2 ? y + 1 : y);
  b.Add("-");
  b.AddTwo(static_cast<int>(m));
  b.Add("-");
  b.AddTwo(static_cast<int>(d));
  b.Add(" ");
  b.AddTwo(static_cast<int>(rest / 3600));
  b.Add(":");
  b.AddTwo(static_cast<int>(rest / 60 % 60));
  b.Add(":");
  b.AddTwo(static_cast<int>(rest % 60));
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "signal";
  }
}

int CreateFileIn(const char* dir, const char* name) {
  char path[kPathMax];
  Buffer p{path, sizeof(path)};
  p.Add(dir);
  p.Add(name);
  return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

void CopyFileInto(const AttachedFile& file, const char* dir) {
  int in = ::open(file.path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  int out = CreateFileIn(dir, file.name);
  if (out >= 0) {
    char block[4096];
    ssize_t n;
    while ((n = ::read(in, block, sizeof(block))) > 0 || (n < 0 && errno == EINTR)) {
      if (n > 0) WriteAll(out, block, static_cast<size_t>(n));
    }
    ::close(out);
  }
  ::close(in);
}

void WriteReport(int sig, const char* dir, long long now) {
  int fd = CreateFileIn(dir, "backtrace.txt");
  if (fd >= 0) {
    char head[128];
    Buffer h{head, sizeof(head)};
    h.Add(SignalName(sig));
    h.Add(" (signal ");
    h.AddNumber(sig);
    h.Add(")\n");
    WriteText(fd, head);
    void* frames[128];
    int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
  }
  fd = CreateFileIn(dir, "properties.txt");
  if (fd >= 0) {
    WriteAll(fd, g_state.properties, g_state.propertiesLength);
    char extra[256];
    Buffer e{extra, sizeof(extra)};
    e.Add("Signal=");
    e.AddNumber(sig);
    e.Add("\nSignalName=");
    e.Add(SignalName(sig));
    e.Add("\nTime=");
    AddUtcTime(e, now);
    e.Add("\nPid=");
    e.AddNumber(::getpid());
    e.Add("\n");
    WriteText(fd, extra);
    ::close(fd);
  }
  fd = CreateFileIn(dir, "files.txt");
  for (size_t i = 0; i < g_state.fileCount; ++i) {
    CopyFileInto(g_state.files[i], dir);
    if (fd >= 0) {
      WriteText(fd, g_state.files[i].name);
      WriteText(fd, "\t");
      WriteText(fd, g_state.files[i].description);
      WriteText(fd, "\n");
    }
  }
  if (fd >= 0) ::close(fd);
}

// Starts the sender and waits (bounded) until it took its screenshot or gave up.
void StartSender() {
  int ready[2] = {-1, -1};
  bool waitForReady = g_state.screenshot && ::pipe(ready) == 0;
  Buffer fdText{g_state.readyFd, sizeof(g_state.readyFd)};
  fdText.AddNumber(waitForReady ? ready[1] : -1);
  pid_t pid = -1;
  if (::posix_spawn(&pid, g_state.senderPath, nullptr, nullptr, const_cast<char* const*>(g_state.argv), environ) != 0)
    pid = -1;
  if (!waitForReady) return;
  ::close(ready[1]);
  if (pid > 0) {
    pollfd p{ready[0], POLLIN, 0};
    while (::poll(&p, 1, kScreenshotWaitMs) < 0 && errno == EINTR) {
    }
  }
  ::close(ready[0]);
}

void OnFatalSignal(int sig, siginfo_t*, void*) {
  if (!g_inHandler.test_and_set()) {
    int savedErrno = errno;
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    Buffer dir{g_state.reportDir, sizeof(g_state.reportDir)};
    dir.Add(g_state.reportRoot);
    dir.Add("report-");
    dir.AddNumber(::getpid());
    dir.Add("-");
    dir.AddNumber(ts.tv_sec);
    dir.Add("/");
    if (::mkdir(g_state.reportDir, 0700) == 0 || errno == EEXIST) {
      WriteReport(sig, g_state.reportDir, ts.tv_sec);
      StartSender();
    }
    errno = savedErrno;
  }
  // End the way the signal would have ended the process.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
}

bool Copy(char* to, size_t cap, const std::string& from) {
  if (from.size() + 1 > cap) return false;
  std::memcpy(to, from.c_str(), from.size() + 1);
  return true;
}

bool AppendProperty(const std::string& name, const std::string& value) {
  // One line each: a line break inside would start another property.
  std::string line = name + "=" + value + "\n";
  for (size_t i = 0; i + 1 < line.size(); ++i)
    if (line[i] == '\n' || line[i] == '\r') line[i] = ' ';
  if (g_state.propertiesLength + line.size() + 1 > sizeof(g_state.properties)) return false;
  std::memcpy(g_state.properties + g_state.propertiesLength, line.data(), line.size());
  g_state.propertiesLength += line.size();
  g_state.properties[g_state.propertiesLength] = '\0';
  return true;
}

void AddArg(const char* value) {
  if (g_state.argc + 1 < kMaxArgs) g_state.argv[g_state.argc++] = value;
  g_state.argv[g_state.argc] = nullptr;
}

const char* StoreArg(size_t slot, const std::string& value) {
  Copy(g_state.argStore[slot], kPathMax, value);
  return g_state.argStore[slot];
}

// A report whose upload failed stays in the report root: each start hands every such folder to
// a sender of its own (upload only; a folder a sender holds is left to it).
void ResendPendingReports(const InstallInfo& info, const std::string& root) {
  DIR* d = ::opendir(root.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    struct stat st {};
    if (name.rfind("report-", 0) != 0 || ::stat((root + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    std::vector<std::string> args = {info.senderPath, "--report", root + name + "/", "--url", info.uploadUrl};
    if (!(info.flags & kBinaryUpload)) args.push_back("--text-upload");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ::posix_spawn(&pid, info.senderPath.c_str(), nullptr, nullptr, argv.data(), environ);
  }
  ::closedir(d);
}

}  // namespace

bool CrashReporter::Install(const InstallInfo& info, std::string* error) {
  auto fail = [error](const std::string& text) {
    if (error) *error = text;
    return false;
  };
  if (g_state.installed) return fail("crash reporting is installed already");
  if (info.uploadUrl.empty()) return fail("crash reporting: no upload address");
  if (::access(info.senderPath.c_str(), X_OK) != 0)
    return fail("crash reporting: no sender program at " + info.senderPath);
  std::string root = info.reportRoot;
  if (root.empty()) return fail("crash reporting: no report folder");
  if (root.back() != '/') root += '/';
  ::mkdir(root.c_str(), 0700);
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(root.c_str(), W_OK) != 0)
    return fail("crash reporting: cannot write the report folder " + root);
  char exe[kPathMax];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return fail("crash reporting: the program's path is unknown");
  exe[n] = '\0';
  if (!Copy(g_state.reportRoot, kPathMax, root) || !Copy(g_state.senderPath, kPathMax, info.senderPath) ||
      info.uploadUrl.size() >= kPathMax || info.restartArgument.size() >= kPathMax)
    return fail("crash reporting: a path or address is too long");

  g_state.flags = info.flags;
  g_state.propertiesLength = 0;
  AppendProperty("AppName", info.appName);
  AppendProperty("AppVersion", info.appVersion);
  if (!info.emailSubject.empty()) AppendProperty("EmailSubject", info.emailSubject);
  if (!info.privacyUrl.empty()) AppendProperty("PrivacyPolicy", info.privacyUrl);

  const bool restart = (info.flags & kRestartAfterCrash) != 0;
  const bool binary = (info.flags & kBinaryUpload) != 0;
  Buffer pid{g_state.parentPid, sizeof(g_state.parentPid)};
  pid.AddNumber(::getpid());
  g_state.argc = 0;
  AddArg(StoreArg(0, info.senderPath));
  AddArg("--report");
  AddArg(g_state.reportDir);
  AddArg("--url");
  AddArg(StoreArg(1, info.uploadUrl));
  AddArg("--app");
  AddArg(StoreArg(2, exe));
  AddArg("--parent");
  AddArg(g_state.parentPid);
  AddArg("--ready-fd");
  AddArg(g_state.readyFd);
  AddArg("--restart-root");
  AddArg(StoreArg(3, root));
  if (restart) {
    AddArg("--restart");
    AddArg(StoreArg(4, info.restartArgument));
  }
  if (!binary) AddArg("--text-upload");

  // backtrace() loads its unwinder on first use (which allocates): do it now, not at the crash.
  void* frames[4];
  ::backtrace(frames, 4);

  stack_t alt{};
  alt.ss_sp = g_altStack;
  alt.ss_size = sizeof(g_altStack);
  ::sigaltstack(&alt, nullptr);  // a stack overflow still reaches the handler (main thread)
  if (info.flags & kCatchFatalSignals) {
    for (int sig : kSignals) {
      struct sigaction sa {};
      sa.sa_sigaction = OnFatalSignal;
      sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
      ::sigemptyset(&sa.sa_mask);
      if (::sigaction(sig, &sa, nullptr) != 0)
        return fail(std::string("crash reporting: sigaction: ") + std::strerror(errno));
    }
  }
  g_state.installed = true;
  ResendPendingReports(info, root);
  return true;
}

bool CrashReporter::AddFile(const std::string& path, const std::string& description) {
  if (!g_state.installed || g_state.fileCount >= kMaxFiles || path.empty()) return false;
  std::string full = path;
  if (full[0] != '/') {
    char cwd[kPathMax];
    if (!::getcwd(cwd, sizeof(cwd))) return false;
    full = std::string(cwd) + "/" + path;
  }
  AttachedFile& f = g_state.files[g_state.fileCount];
  std::string name = full.substr(full.rfind('/') + 1);
  if (name.empty() || name == "backtrace.txt" || name == "properties.txt" || name == "files.txt") return false;
  if (!Copy(f.path, sizeof(f.path), full) || !Copy(f.name, sizeof(f.name), name) ||
      !Copy(f.description, sizeof(f.description), description))
    return false;
  ++g_state.fileCount;
  return true;
}

bool CrashReporter::AddScreenshot() {
  if (!g_state.installed) return false;
  if (!g_state.screenshot) AddArg("--screenshot");
  g_state.screenshot = true;
  return true;
}

bool CrashReporter::AddProperty(const std::string& name, const std::string& value) {
  return g_state.installed && !name.empty() && AppendProperty(name, value);
}

bool CrashReporter::Installed() { return g_state.installed; }

}  // namespace crash
