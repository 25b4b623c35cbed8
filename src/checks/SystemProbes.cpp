/*
 * Answers the check runner's questions by calling the separate probe functions with the roots,
 * addresses and servers of one configuration taken at construction. The keyboard grab state and
 * the monitor list are read through the GUI thread invoker, while the other probes are called
 * directly. Camera questions go to one shared CameraDeviceRegistry, not to state held by this
 * object.
 */
#include "checks/SystemProbes.h"

#include "checks/ConflictSoftwareProbe.h"
#include "checks/FileCheck.h"
#include "checks/GuiThreadInvoker.h"
#include "checks/NetworkProbe.h"
#include "checks/RemoteSessionProbe.h"
#include "checks/VirtualMachineProbe.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "platform/desktop/Desktop.h"
#include "platform/devices/CameraOpenTest.h"

namespace checks {
namespace {

// "http://host:port/path" -> "http://host:port/".
std::string SiteRoot(const std::string& base) {
  const size_t scheme = base.find("://");
  if (scheme == std::string::npos) return base;
  const size_t slash = base.find('/', scheme + 3);
  return (slash == std::string::npos ? base : base.substr(0, slash)) + "/";
}

}  // namespace

SystemProbesConfig SystemProbesConfig::FromSettings() {
  const common::Settings& s = common::Settings::Instance();
  SystemProbesConfig c;
  const std::string site = SiteRoot(s.GetUtf8(L"services", L"exam_site", "http://127.0.0.1:17001"));
  c.firstUrl = s.GetUtf8(L"checks", L"net_url_1", site);
  c.secondUrl = s.GetUtf8(L"checks", L"net_url_2", "http://www.baidu.com/");
  const std::string servers = s.GetUtf8(L"checks", L"ntp_servers", "");
  if (!servers.empty()) c.ntpServers = ParseNtpServers(servers);
  // The defaults step in both when the setting is empty and when parsing it yields no server. 123
  // is the standard NTP port.
  if (c.ntpServers.empty())
    for (const std::string& name : DefaultNtpServers()) c.ntpServers.push_back({name, 123});
  return c;
}

SystemProbes::SystemProbes(SystemProbesConfig config, desktop::Desktop& desktop, GuiThreadInvoker& invoker)
    : config_(std::move(config)), desktop_(desktop), invoker_(invoker) {}

bool SystemProbes::NetworkAvailable(const std::atomic<bool>& stop) {
  NetworkProbeOptions o;
  o.sysRoot = config_.root;
  o.firstUrl = config_.firstUrl;
  o.secondUrl = config_.secondUrl;
  o.stop = &stop;
  return NetworkProbe(o);
}

bool SystemProbes::ClockInSync(const std::atomic<bool>& stop) {
  ClockProbeOptions o;
  o.servers = config_.ntpServers;
  o.stop = &stop;
  return ClockProbe(o);
}

ProbeVerdict SystemProbes::ConflictingSoftware() {
  // The file name is appended without a separator, so a configured exeDir has to end with one.
  const std::wstring dir = config_.exeDir.empty() ? common::GetExeDir() : config_.exeDir;
  return ConflictingSoftwareProbe(dir + L"conflict_software.ini", config_.procRoot);
}

ProbeVerdict SystemProbes::ClientFiles() {
  std::wstring hint;
  const int status = config_.exeDir.empty() ? CheckClientFilesPresence(&hint)
                                            : CheckClientFilesPresence(config_.exeDir, ClientFilePresenceList(), &hint);
  return {status, hint};
}

bool SystemProbes::VirtualMachine() { return VirtualMachineProbe(config_.root, CpuReportsHypervisor()); }

// An invoker call that gives no value counts as "not grabbed", so the stop test below runs before
// anything else is tried.
bool SystemProbes::KeyboardLockHolds(const std::atomic<bool>& stop) {
  // A run while the exam window's lock holds the keyboard: the lock is its own answer (a probe
  // would be refused by it).
  if (invoker_.Call([this] { return desktop_.KeyboardGrabbed() ? 1 : 0; }, &stop).value_or(0) == 1) return true;
  // Stop may have been set while waiting for the GUI thread; without this test a cancelled run
  // would still start the keyboard probe. False here means "not determined", not that the lock
  // failed.
  if (stop.load()) return false;
  return desktop_.ProbeKeyboardLock(&stop).holds;
}

// The two list queries below do not refresh, so a caller who wants current devices calls this
// first.
bool SystemProbes::RefreshCameras() { return CameraDeviceRegistry::Instance().Refresh(config_.root); }
std::vector<std::string> SystemProbes::VirtualCameras() { return CameraDeviceRegistry::Instance().VirtualCameras(); }
std::map<int, std::string> SystemProbes::Cameras() { return CameraDeviceRegistry::Instance().Cameras(); }

bool SystemProbes::CanOpenCamera(int index, const std::atomic<bool>& stop) {
  // A handed-in test replaces the default entirely and is not given the configured root.
  if (config_.openCamera) return config_.openCamera(index, stop);
  return OpenCameraAndReadFrame(index, config_.root, stop);
}

bool SystemProbes::MultipleMonitors(const std::atomic<bool>& stop) {
  // No value from the invoker counts as zero monitors, so the answer is false then, as with one
  // monitor.
  return invoker_.Call([this] { return static_cast<int>(desktop_.Monitors().size()); }, &stop).value_or(0) > 1;
}

bool SystemProbes::RemoteSession() { return RemoteSessionProbe(); }

bool OpenCameraAndReadFrame(int index, const std::string& root, const std::atomic<bool>& stop) {
  return devices::CameraDeliversFrame(index, root, &stop);
}

}  // namespace checks
