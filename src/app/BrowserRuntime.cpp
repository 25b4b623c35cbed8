#include "app/BrowserRuntime.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/DebugSwitches.h"
#include "common/Settings.h"
#include "common/Version.h"
#include "platform/os/Os.h"
#include "platform/web/Runtime.h"

namespace app {

namespace {

bool GpuPresent() {
  struct stat st {};
  return ::stat("/dev/dri/renderD128", &st) == 0;
}

}  // namespace

std::vector<std::string> BrowserRuntime::Switches(bool runningAsRoot, bool gpuPresent) {
  std::vector<std::string> s = {"disable-gpu-shader-disk-cache", "enable-media-stream", "no-proxy-server",
                                "process-per-site", "touch-events=enabled"};
  if (gpuPresent) {
    s.push_back("enable-gpu");
    s.push_back("enable-gpu-compositing");
  }
  s.push_back("enable-smooth-scrolling");
  if (runningAsRoot) {
    s.push_back("no-sandbox");
    s.push_back("disable-gpu-sandbox");
  }
  s.push_back("disable-gpu-program-cache");
  return s;
}

std::string BrowserRuntime::CachePath() {
  std::string base = os::GetEnv("XDG_CACHE_HOME");
  if (base.empty()) {
    std::string home = os::GetEnv("HOME");
    if (home.empty()) return std::string();
    base = home + "/.cache";
  }
  if (base.back() != '/') base += '/';
  return base + "TavroWebExamSystem";
}

int BrowserRuntime::Start(int& argc, char** argv, bool* initialised) {
  web::RuntimeSettings settings;
  settings.cachePath = CachePath();
  settings.userAgent = common::BuildUserAgent();
  settings.switches = Switches(::geteuid() == 0, GpuPresent());
  // Chromium's own log lines (its processes write them to stderr): errors with the debug switch,
  // else only what ends a process.
  settings.logLevel = common::g_debugOutputEcho.load() ? 2 : 3;
  settings.trustedOrigins = {common::Settings::Instance().GetUtf8(L"services", L"exam_site", "http://127.0.0.1:17001")};
  *initialised = web::Runtime::Start(settings, argc, argv);
  return -1;
}

void BrowserRuntime::Shutdown() { web::Runtime::Shutdown(); }

}  // namespace app
