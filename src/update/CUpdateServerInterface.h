#pragma once
// The version service's one HTTP operation: a blocking GET over the one HTTP path
// (net/HttpTransfer.h). Redirects are followed (at most 10, http and https only) only on the
// address's own host, and only to https when the address is https (another target fails the
// request, logged); certificate and host-name checks stay on ([net] ca_bundle names an extra CA
// file). The limits are the transport's: [net] timeout_ms and connect_timeout_ms (20 s each by
// default), the low-speed floor, max_answer_bytes (4 MiB).
// A failure is logged to updateInfo.txt; a 200 answer logs nothing. Any thread.
#include <string>

namespace update {

class CUpdateServerInterface {
 public:
  // True only for a 200 answer (after redirects). header: one request header line, or empty;
  // userAgent: empty sends none. body and error are emptied first.
  static bool CurlGetRequest(const std::string& url, const std::string& header, const std::string& userAgent,
                             std::string& body, std::string& error);
};

}  // namespace update
