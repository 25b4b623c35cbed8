#pragma once
// Whether this desktop session is itself a remote one. Any thread.
//
// Remote: DISPLAY names a host ("localhost:10.0" from SSH forwarding, "192.168.1.5:0"); xrdp's
// session variables are set (XRDP_SESSION, XRDP_SOCKET_PATH) or a VNC desktop's (VNCDESKTOP); or
// the X server of the display is a VNC server (Xvnc, Xtigervnc, Xtightvnc, Xvnc4) or an X server
// started for xrdp (an Xorg with an xrdp configuration).
#include <functional>
#include <string>

#include "checks/RunningProcesses.h"

namespace checks {

using EnvironmentReader = std::function<std::string(const std::string& name)>;

// The display number of a DISPLAY value (":1.0" -> "1"), empty when it has none.
std::string DisplayNumber(const std::string& display);

bool RemoteSessionProbe(const EnvironmentReader& environment, const std::vector<RunningProcess>& processes);
// This process's environment and /proc.
bool RemoteSessionProbe();

}  // namespace checks
