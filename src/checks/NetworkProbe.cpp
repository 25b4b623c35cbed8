#include "checks/NetworkProbe.h"

#include <algorithm>

#include "net/HttpTransfer.h"

namespace checks {
namespace {

const char kUserAgent[] = "TavroWebExamSystem/1.0";

}  // namespace

std::vector<devices::NetworkAdapter> UsableAdapters(const std::vector<devices::NetworkAdapter>& adapters) {
  std::vector<devices::NetworkAdapter> usable;
  for (const devices::NetworkAdapter& a : adapters) {
    if (a.isVirtual) continue;
    const bool onlyUnset = std::all_of(a.addresses.begin(), a.addresses.end(),
                                       [](const devices::AdapterAddress& e) { return e.ip == "0.0.0.0"; });
    if (onlyUnset) continue;
    usable.push_back(a);
  }
  return usable;
}

bool OpenTestUrl(const std::string& url, const NetworkProbeOptions& options) {
  if (url.empty()) return false;
  // A site of the outside world: the system's CA store, the check's own time limits, no redirect
  // followed, no body read.
  net::HttpRequest request;
  request.url = url;
  request.headers = {"Cache-Control: no-cache", "Pragma: no-cache"};
  request.userAgent = kUserAgent;
  request.redirects = net::Redirects::None;
  request.connectTimeoutMs = options.connectTimeoutMs;
  request.timeoutMs = options.requestTimeoutMs;
  request.statusOnly = true;
  request.stop = options.stop;
  const net::HttpResult result = net::PerformTransfer(request);
  // A status line is an answer: the request was opened, whatever happens to the body afterwards
  // (the transfer stops at its first byte; a server that drops it: a receive error).
  return result.status > 0 && !result.stopped;
}

bool NetworkProbe(const NetworkProbeOptions& options) {
  const auto adapters = options.addresses ? devices::ListNetworkAdapters(options.sysRoot, *options.addresses)
                                          : devices::ListNetworkAdapters(options.sysRoot);
  if (UsableAdapters(adapters).empty()) return false;
  if (OpenTestUrl(options.firstUrl, options)) return true;
  if (options.stop && options.stop->load()) return false;
  return OpenTestUrl(options.secondUrl, options);
}

}  // namespace checks
