#include "net/HttpTransfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "common/Log.h"
#include "common/Settings.h"
#include "common/Strings.h"

namespace net {
namespace {

// With the headers kept they arrive through the answer buffer: room for them besides the body.
constexpr size_t kHeaderAllowance = 256 * 1024;

std::once_flag g_globalInitOnce;

// The answer buffer of one transfer with its cap.
struct Sink {
  std::string buffer;
  size_t cap = 0;
  bool statusOnly = false;
  bool overflow = false;
};

size_t WriteToSink(char* ptr, size_t size, size_t count, void* userdata) {
  Sink* sink = static_cast<Sink*>(userdata);
  size_t n = size * count;
  if (sink->statusOnly) return 0;  // the status line was the answer: stop before the body
  if (sink->buffer.size() + n > sink->cap) {
    sink->overflow = true;
    return 0;  // aborts the transfer
  }
  sink->buffer.append(ptr, n);
  return n;
}

int StopWhenAsked(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* stop = static_cast<const std::atomic<bool>*>(flag);
  return stop->load() ? 1 : 0;
}

// The jar holds the login session: it exists at 0600 before libcurl writes it (libcurl keeps
// the mode of an existing jar, a new one would get the umask's 0644).
void MakePrivateFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  ::fchmod(fd, 0600);
  ::close(fd);
}

void SetProtocols(CURL* curl, const char* redirectTo) {
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, redirectTo);
#else
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
  curl_easy_setopt(
      curl, CURLOPT_REDIR_PROTOCOLS,
      static_cast<long>(std::string(redirectTo) == "https" ? CURLPROTO_HTTPS : (CURLPROTO_HTTP | CURLPROTO_HTTPS)));
#endif
}

// Owns what one transfer allocates; all of it is released in every case.
struct Handle {
  CURL* curl = curl_easy_init();
  curl_slist* headerList = nullptr;
  curl_mime* mime = nullptr;
  ~Handle() {
    if (curl) curl_easy_cleanup(curl);
    if (mime) curl_mime_free(mime);
    if (headerList) curl_slist_free_all(headerList);
  }
};

void SetOptions(Handle& h, const HttpRequest& r, Sink& sink) {
  CURL* curl = h.curl;
  curl_easy_setopt(curl, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToSink);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  if (!r.statusOnly) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.bodyCap));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, r.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, r.timeoutMs);
  if (r.lowSpeedBytes > 0 && r.lowSpeedSeconds > 0) {
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, r.lowSpeedBytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, r.lowSpeedSeconds);
  }
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!r.caBundle.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, r.caBundle.c_str());
  curl_easy_setopt(curl, CURLOPT_VERBOSE, r.trace ? 1L : 0L);
  if (r.stop) {
    // A progress function of its own replaces libcurl's meter, so nothing is drawn either way.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, StopWhenAsked);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(r.stop));
  } else {
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
  }

  // Redirects: SameHost follows them one by one in PerformTransfer, so that each target is seen.
  const bool follow = r.redirects == Redirects::Follow || r.redirects == Redirects::FollowKeepHttps;
  const bool keepHttps = r.redirects == Redirects::FollowKeepHttps && r.url.compare(0, 8, "https://") == 0;
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  SetProtocols(curl, keepHttps ? "https" : "http,https");

  for (const std::string& line : r.headers) h.headerList = curl_slist_append(h.headerList, line.c_str());
  if (h.headerList) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, h.headerList);
  if (!r.userAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, r.userAgent.c_str());
  if (!r.cookie.empty()) curl_easy_setopt(curl, CURLOPT_COOKIE, r.cookie.c_str());
  if (!r.cookieFile.empty()) curl_easy_setopt(curl, CURLOPT_COOKIEFILE, r.cookieFile.c_str());
  if (!r.cookieJar.empty()) {
    MakePrivateFile(r.cookieJar);
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_COOKIEJAR, r.cookieJar.c_str());
  }
  if (r.keepHeaders) curl_easy_setopt(curl, CURLOPT_HEADER, 1L);

  if (!r.form.empty()) {
    h.mime = curl_mime_init(curl);
    for (const FormPart& p : r.form) {
      curl_mimepart* part = curl_mime_addpart(h.mime);
      curl_mime_name(part, p.name.c_str());
      if (p.path.empty()) {
        curl_mime_data(part, p.data.c_str(), CURL_ZERO_TERMINATED);
        continue;
      }
      curl_mime_filedata(part, p.path.c_str());
      curl_mime_filename(part, p.fileName.c_str());
      if (p.base64) curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, h.mime);
  }
}

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One perform on the handle; the status when it completed. An answer cut off by the cap reads like
// one refused by its announced length.
void PerformOnce(CURL* curl, Sink& sink, HttpResult& result) {
  sink.buffer.clear();
  sink.overflow = false;
  CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_WRITE_ERROR && sink.overflow) code = CURLE_FILESIZE_EXCEEDED;
  result.code = code;
  result.stopped = code == CURLE_ABORTED_BY_CALLBACK;
  result.status = 0;
  if (code != CURLE_OK) {
    // A status line may have come before the transfer failed (the network probe counts it).
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    return;
  }
  result.infoCode = curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
}

std::string InLogEncoding(const std::string& utf8) { return common::RemovePasswords(common::Utf8ToAnsi(utf8)); }

}  // namespace

NetSettings ReadNetSettings(const common::Settings& settings) {
  constexpr long kHour = 3600L * 1000;
  constexpr long kMiB = 1024L * 1024;
  static std::mutex mutex;
  static const common::Settings* readFrom = nullptr;
  static unsigned long readAtLoad = 0;
  static NetSettings cached;
  std::lock_guard<std::mutex> lock(mutex);
  const unsigned long load = settings.LoadCount();
  if (readFrom == &settings && readAtLoad == load) return cached;
  const NetSettings defaults;
  auto get = [&settings](const wchar_t* key, long fallback, long low, long high) {
    return settings.GetInt(L"net", key, fallback, low, high);
  };
  cached.timeoutMs = get(L"timeout_ms", defaults.timeoutMs, 100, kHour);
  cached.connectTimeoutMs = get(L"connect_timeout_ms", defaults.connectTimeoutMs, 100, kHour);
  cached.uploadTimeoutMs = get(L"upload_timeout_ms", defaults.uploadTimeoutMs, 100, 24 * kHour);
  cached.lowSpeedBytes = get(L"low_speed_bytes", defaults.lowSpeedBytes, 1, 1024 * kMiB);
  cached.lowSpeedSeconds = get(L"low_speed_seconds", defaults.lowSpeedSeconds, 1, 3600);
  cached.maxAnswerBytes = get(L"max_answer_bytes", defaults.maxAnswerBytes, 1024, 1024 * kMiB);
  cached.maxPictureBytes = get(L"max_picture_bytes", defaults.maxPictureBytes, 1024, 1024 * kMiB);
  cached.caBundle = settings.GetUtf8(L"net", L"ca_bundle", "");
  readFrom = &settings;
  readAtLoad = load;
  return cached;
}

HttpRequest NetRequest(std::string url, const NetSettings& net) {
  HttpRequest r;
  r.url = std::move(url);
  r.timeoutMs = net.timeoutMs;
  r.connectTimeoutMs = net.connectTimeoutMs;
  r.lowSpeedBytes = net.lowSpeedBytes;
  r.lowSpeedSeconds = net.lowSpeedSeconds;
  r.bodyCap = static_cast<size_t>(net.maxAnswerBytes);
  r.caBundle = net.caBundle;
  return r;
}

HttpResult PerformTransfer(const HttpRequest& request) {
  InitCurlGlobal();
  HttpResult result;
  Handle h;
  if (!h.curl) return result;
  result.started = true;
  Sink sink;
  sink.cap = request.bodyCap + (request.keepHeaders ? kHeaderAllowance : 0);
  sink.statusOnly = request.statusOnly;
  SetOptions(h, request, sink);

  if (request.redirects != Redirects::SameHost) {
    PerformOnce(h.curl, sink, result);
  } else {
    std::string originScheme;
    const std::string originHost = HostOfAddress(request.url, &originScheme);
    std::string current = request.url;
    for (long hops = 0;; ++hops) {
      curl_easy_setopt(h.curl, CURLOPT_URL, current.c_str());
      PerformOnce(h.curl, sink, result);
      char* location = nullptr;
      if (result.code != CURLE_OK || result.infoCode != CURLE_OK || !IsRedirect(result.status) ||
          curl_easy_getinfo(h.curl, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
        break;
      if (hops >= kMaxRedirects) {
        result.code = CURLE_TOO_MANY_REDIRECTS;
        break;
      }
      std::string scheme;
      const std::string host = HostOfAddress(location, &scheme);
      if (host.empty() || host != originHost || (originScheme == "https" && scheme != "https")) {
        result.refusedLocation = location;
        break;
      }
      current = location;
    }
  }

  if (result.code == CURLE_OK && request.keepHeaders) {
    long size = 0;
    if (curl_easy_getinfo(h.curl, CURLINFO_HEADER_SIZE, &size) == CURLE_OK && size > 0) {
      const size_t n = std::min(static_cast<size_t>(size), sink.buffer.size());
      SplitHeaderBlock(sink.buffer.substr(0, n), result.headers);
      sink.buffer.erase(0, n);
    }
  }
  result.body.swap(sink.buffer);
  return result;
}

const char* TransferErrorText(int code) { return curl_easy_strerror(static_cast<CURLcode>(code)); }

void InitCurlGlobal() {
  std::call_once(g_globalInitOnce, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

void CleanupCurlGlobal() { curl_global_cleanup(); }

std::string HostOfAddress(const std::string& address, std::string* scheme) {
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const size_t colon = address.find("://");
  if (colon == std::string::npos) return std::string();
  const std::string s = lower(address.substr(0, colon));
  if (s != "http" && s != "https") return std::string();
  const size_t begin = colon + 3;
  const size_t end = address.find_first_of("/?#", begin);
  const std::string authority = address.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  // A backslash ends the host for a browser but not for libcurl ("https://a\\@b/" is a's to one
  // and b's to the other): an address that reads two ways names no host.
  if (authority.empty() || authority.find_first_of("@\\") != std::string::npos) return std::string();
  std::string host;
  if (authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return std::string();
    host = authority.substr(0, close + 1);
    if (close + 1 < authority.size() && authority[close + 1] != ':') return std::string();
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  const size_t portAt = authority.find(':', host.size());
  if (portAt != std::string::npos) {
    const std::string port = authority.substr(portAt + 1);
    if (!std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) return std::string();
  }
  if (host.empty() || std::any_of(host.begin(), host.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; }))
    return std::string();
  if (scheme) *scheme = s;
  return lower(host);
}

std::string LoggedUrl(const std::string& utf8) {
  std::string out = InLogEncoding(utf8);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

std::string LoggedAnswer(const std::string& utf8) {
  if (utf8.size() <= kLoggedAnswerBytes) return InLogEncoding(utf8);
  size_t cut = kLoggedAnswerBytes;
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  return InLogEncoding(utf8.substr(0, cut)) + common::FormatNarrow("...(%zu bytes)", utf8.size());
}

}  // namespace net
