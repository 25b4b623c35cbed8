#include "checks/NetworkProbe.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace checks {
namespace {

const char kUserAgent[] = "TavroWebExamSystem/1.0";

size_t DiscardBody(char*, size_t, size_t, void*) {
  return 0;  // the answer is enough: stop before the body
}

int StopWhenAsked(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* stop = static_cast<const std::atomic<bool>*>(flag);
  return stop && stop->load() ? 1 : 0;
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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
  InitCurlOnce();
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Cache-Control: no-cache");
  headers = curl_slist_append(headers, "Pragma: no-cache");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.requestTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardBody);
  // Progress calls for the stop flag; a progress function of its own replaces libcurl's meter, so
  // nothing is drawn on stderr.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, StopWhenAsked);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(options.stop));
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // A status line is an answer: the request was opened, whatever happens to the body afterwards
  // (DiscardBody stops it: CURLE_WRITE_ERROR; a server that drops it: a receive error).
  return status > 0 && rc != CURLE_ABORTED_BY_CALLBACK;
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
