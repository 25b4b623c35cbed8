/*
 * Weighs three kinds of evidence in turn: the host part of DISPLAY, the session variables, then
 * the X server found among the running processes. The last step ties a process to this session by
 * its display number, so a DISPLAY without a usable number ends the search with false. Environment
 * and process list are parameters; the overload without parameters supplies the real ones.
 */
#include "checks/RemoteSessionProbe.h"

#include <algorithm>

#include "platform/os/Os.h"

namespace checks {
namespace {

std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsVncServer(const std::string& program) {
  for (const char* name : {"Xvnc", "Xtigervnc", "Xtightvnc", "Xvnc4"})
    if (program == name) return true;
  return false;
}

}  // namespace

std::string DisplayNumber(const std::string& display) {
  // The last colon separates host and display, and the screen after the dot is dropped:
  // "localhost:10.0" gives "10".
  const size_t colon = display.rfind(':');
  if (colon == std::string::npos) return std::string();
  std::string number = display.substr(colon + 1);
  const size_t dot = number.find('.');
  if (dot != std::string::npos) number.resize(dot);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return std::string();
  return number;
}

bool RemoteSessionProbe(const EnvironmentReader& environment, const std::vector<RunningProcess>& processes) {
  const std::string display = environment("DISPLAY");
  const size_t colon = display.rfind(':');
  if (colon != std::string::npos) {
    const std::string host = display.substr(0, colon);
    // "unix:0" and "/tmp/.X11-unix/X0" (a socket path) are local; any other host part is not.
    if (!host.empty() && host != "unix" && host.front() != '/') return true;
  }
  for (const char* variable : {"XRDP_SESSION", "XRDP_SOCKET_PATH", "VNCDESKTOP"})
    if (!environment(variable).empty()) return true;

  const std::string number = DisplayNumber(display);
  if (number.empty()) return false;
  // The whole argument has to be equal, so display 1 (":1") does not match a server started with
  // ":10".
  const std::string displayArg = ":" + number;
  for (const RunningProcess& p : processes) {
    if (std::find(p.args.begin(), p.args.end(), displayArg) == p.args.end()) continue;
    const std::string program = p.args.empty() ? std::string() : FileName(p.args[0]);
    // Both names are tried because exeName is empty when the exe link could not be read.
    if (IsVncServer(program) || IsVncServer(p.exeName)) return true;
    const bool xorg = program == "Xorg" || program == "X" || p.exeName == "Xorg";
    // An Xorg by itself is an ordinary local server; it counts as remote when one of its
    // arguments, such as a configuration path, contains "xrdp".
    const bool forXrdp = std::any_of(p.args.begin(), p.args.end(),
                                     [](const std::string& a) { return a.find("xrdp") != std::string::npos; });
    if (xorg && forXrdp) return true;
  }
  return false;
}

bool RemoteSessionProbe() {
  return RemoteSessionProbe([](const std::string& name) { return os::GetEnv(name); }, ListRunningProcesses());
}

}  // namespace checks
