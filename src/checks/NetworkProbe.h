#pragma once
// The network probe of the environment check: is there a usable adapter, and does a web site
// answer? Blocking; the runner's worker thread.
//
// Usable adapter: not virtual (platform/devices/NetworkAdapters.h) and with an IPv4 address other
// than "0.0.0.0". Without one the probe is false and sends nothing. Otherwise the first test
// address is requested (GET, no cache, the program's user agent, the proxy of the environment),
// and the second when the first cannot be opened: the probe is true as soon as a server answers
// with a status line, whatever the status; no body is read.
#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/NetworkAdapters.h"

namespace checks {

struct NetworkProbeOptions {
  std::string sysRoot = "/";
  // The interfaces' addresses; unset: this machine's (getifaddrs).
  std::optional<std::map<std::string, std::vector<devices::AdapterAddress>>> addresses;
  std::string firstUrl;
  std::string secondUrl;
  long connectTimeoutMs = 10000;
  long requestTimeoutMs = 20000;
  const std::atomic<bool>* stop = nullptr;  // set: the request in progress gives up
};

// The usable adapters among adapters.
std::vector<devices::NetworkAdapter> UsableAdapters(const std::vector<devices::NetworkAdapter>& adapters);

// True when the server at url answered (any HTTP status). No body is read.
bool OpenTestUrl(const std::string& url, const NetworkProbeOptions& options);

bool NetworkProbe(const NetworkProbeOptions& options);

}  // namespace checks
