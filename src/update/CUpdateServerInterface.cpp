#include "update/CUpdateServerInterface.h"

#include <curl/curl.h>

#include "common/Log.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "net/CurlInterface.h"
#include "update/UpdateOffer.h"

namespace update {
namespace {

constexpr const wchar_t* kLogFile = L"updateInfo.txt";
constexpr const char* kFunction = "CUpdateServerInterface::CurlGetRequest";
constexpr long kMaxRedirects = 10;

struct Sink {
  std::string* body;
  size_t cap;
  bool overflow = false;
};

size_t AppendBody(char* ptr, size_t size, size_t count, void* userdata) {
  Sink* sink = static_cast<Sink*>(userdata);
  size_t n = size * count;
  if (sink->body->size() + n > sink->cap) {
    sink->overflow = true;
    return 0;
  }
  sink->body->append(ptr, n);
  return n;
}

// Response headers are not used: read and dropped.
size_t DropHeaders(char*, size_t size, size_t count, void*) { return size * count; }

std::string LoggedUrl(const std::string& url) {
  std::string out = common::RemovePasswords(common::Utf8ToAnsi(url));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

bool IsRedirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

}  // namespace

bool CUpdateServerInterface::CurlGetRequest(const std::string& url, const std::string& header,
                                            const std::string& userAgent, std::string& body, std::string& error) {
  body.clear();
  error.clear();
  CURL* curl = curl_easy_init();
  if (!curl) {
    error = "curl init failure!";
    return false;
  }
  constexpr long kHour = 3600L * 1000;
  const common::Settings& settings = common::Settings::Instance();
  const long connectMs = settings.GetInt(L"net", L"connect_timeout_ms", 20000, 100, kHour);
  const long timeoutMs = settings.GetInt(L"net", L"timeout_ms", 20000, 100, kHour);
  const long cap = settings.GetInt(L"net", L"max_answer_bytes", 4L * 1024 * 1024, 1024, 1024L * 1024 * 1024);
  const std::string caBundle = settings.GetUtf8(L"net", L"ca_bundle", "");

  Sink sink{&body, static_cast<size_t>(cap)};
  curl_slist* headers = nullptr;
  // Redirects are followed here, one by one, so that each target can be checked: the version
  // answer decides what the updater downloads, so it must come from the service's own host
  // (and over https when the service is asked over https).
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, DropHeaders);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);  // no progress meter on stderr
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  if (!header.empty()) {
    headers = curl_slist_append(nullptr, header.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  }
  if (!userAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
  // A server must not steer the client elsewhere than http(s), nor in circles, nor make it hold
  // an answer of any size.
  net::RestrictToWebProtocols(curl, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));
  if (!caBundle.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caBundle.c_str());

  std::string originScheme;
  const std::string originHost = HostOfAddress(url, &originScheme);
  std::string current = url;
  bool ok = false;
  std::string logText;
  for (long hops = 0;; ++hops) {
    body.clear();
    sink.overflow = false;
    curl_easy_setopt(curl, CURLOPT_URL, current.c_str());
    CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_WRITE_ERROR && sink.overflow) code = CURLE_FILESIZE_EXCEEDED;
    if (code != CURLE_OK) {
      error = common::FormatNarrow("curl_easy_perform failure,code:%d,err:%s", static_cast<int>(code),
                                   curl_easy_strerror(code));
      logText = common::FormatNarrow("func:[%s],url:[%s],err:[%s],code:[%d]\r\n", kFunction, LoggedUrl(url).c_str(),
                                     error.c_str(), static_cast<int>(code));
      break;
    }
    long status = 0;
    CURLcode info = curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (info != CURLE_OK) {
      error = common::FormatNarrow("curl_easy_getinfo failure,code:%d,err:%s", static_cast<int>(info),
                                   curl_easy_strerror(info));
      logText = common::FormatNarrow("func:[%s],url:[%s],err:[%s],code:[%d]\r\n", kFunction,
                                     LoggedUrl(url).c_str(), error.c_str(), static_cast<int>(info));
      break;
    }
    char* location = nullptr;
    if (IsRedirect(status) && curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
      std::string scheme;
      const std::string host = HostOfAddress(location, &scheme);
      if (hops >= kMaxRedirects) {
        code = CURLE_TOO_MANY_REDIRECTS;
        error = common::FormatNarrow("curl_easy_perform failure,code:%d,err:%s", static_cast<int>(code),
                                     curl_easy_strerror(code));
        logText = common::FormatNarrow("func:[%s],url:[%s],err:[%s],code:[%d]\r\n", kFunction,
                                       LoggedUrl(url).c_str(), error.c_str(), static_cast<int>(code));
        break;
      }
      if (host.empty() || host != originHost || (originScheme == "https" && scheme != "https")) {
        error = "redirect refused,location:" + LoggedUrl(location);
        logText = common::FormatNarrow("func:[%s],url:[%s],err:[%s]\r\n", kFunction, LoggedUrl(url).c_str(),
                                       error.c_str());
        break;
      }
      current = location;
      continue;
    }
    if (status != 200) {
      error = common::FormatNarrow("curl_easy_getinfo status_code:%ld", status);
      logText = common::FormatNarrow("func:[%s],url:[%s],err:[%s]\r\n", kFunction, LoggedUrl(url).c_str(),
                                     error.c_str());
      break;
    }
    ok = true;
    break;
  }
  if (!ok) {
    body.clear();
    common::WriteLog(kLogFile, logText);
  }
  curl_easy_cleanup(curl);
  if (headers) curl_slist_free_all(headers);
  return ok;
}

}  // namespace update
