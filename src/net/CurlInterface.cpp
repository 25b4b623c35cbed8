#include "net/CurlInterface.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "common/DebugSwitches.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"

namespace net {
namespace {

constexpr const wchar_t* kLogFile = L"exam_curl.txt";
constexpr const char* kCookieFileName = "de1zavu_webexam.tmp";
constexpr size_t kHeaderAllowance = 256 * 1024;

// Limits of one transfer from [net] (see the header), read again whenever another settings file
// was loaded; a value out of range gives the default and one log line per load.
struct Limits {
  long timeoutMs;
  long connectTimeoutMs;
  long uploadTimeoutMs;
  long lowSpeedBytes;
  long lowSpeedSeconds;
  long maxAnswerBytes;
  long maxPictureBytes;
};

Limits ReadLimits() {
  constexpr long kHour = 3600L * 1000;
  constexpr long kMiB = 1024L * 1024;
  static std::mutex mutex;
  static std::wstring loadedFrom;
  static Limits cached{};
  static bool haveCached = false;
  const common::Settings& settings = common::Settings::Instance();
  std::lock_guard<std::mutex> lock(mutex);
  std::wstring path = settings.Path();
  if (haveCached && path == loadedFrom) return cached;
  auto get = [&settings](const wchar_t* key, long fallback, long low, long high) {
    return settings.GetInt(L"net", key, fallback, low, high);
  };
  cached = Limits{
      get(L"timeout_ms", 20000, 100, kHour),
      get(L"connect_timeout_ms", 20000, 100, kHour),
      get(L"upload_timeout_ms", 120000, 100, 24 * kHour),
      get(L"low_speed_bytes", 1024, 1, 1024 * kMiB),
      get(L"low_speed_seconds", 15, 1, 3600),
      get(L"max_answer_bytes", 4 * kMiB, 1024, 1024 * kMiB),
      get(L"max_picture_bytes", 8 * kMiB, 1024, 1024 * kMiB),
  };
  loadedFrom = path;
  haveCached = true;
  return cached;
}

// The answer buffer of one transfer with its cap: a server cannot make the client hold more.
struct Sink {
  std::string buffer;
  size_t cap = 0;
  bool overflow = false;
};

size_t WriteToSink(char* ptr, size_t size, size_t count, void* userdata) {
  Sink* sink = static_cast<Sink*>(userdata);
  size_t n = size * count;
  if (sink->buffer.size() + n > sink->cap) {
    sink->overflow = true;
    return 0;  // aborts the transfer
  }
  sink->buffer.append(ptr, n);
  return n;
}

// Options every transfer shares: its time limits, a floor under the transfer speed, its answer
// cap, HTTP/1.1 only (the login matches header names exactly; HTTP/2 sends them in lower case),
// and only http and https, also on redirects, which are followed at most kMaxRedirects times.
constexpr long kMaxRedirects = 10;

void SetCommonOptions(CURL* curl, Sink& sink, long timeoutMs, long connectTimeoutMs, const Limits& limits,
                      curl_off_t bodyCap) {
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToSink);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  // libcurl's progress meter would draw on the candidate's console (stderr): never.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, bodyCap);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  RestrictToWebProtocols(curl, kMaxRedirects);
}

}  // namespace

void RestrictToWebProtocols(void* handle, long maxRedirects) {
  CURL* curl = static_cast<CURL*>(handle);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, maxRedirects);
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
}

namespace {

// An answer cut off by the cap reads like one refused by its announced length.
CURLcode Perform(CURL* curl, const Sink& sink) {
  CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_WRITE_ERROR && sink.overflow) code = CURLE_FILESIZE_EXCEEDED;
  return code;
}

std::once_flag g_globalInitOnce;

// The URL as it may be logged: converted for the log and without any "pwd" value.
std::string LoggedUrl(const std::string& url) { return common::RemovePasswords(common::Utf8ToAnsi(url)); }

void ApplyCaBundle(CURL* curl) {
  const std::string caBundle = common::Settings::Instance().GetUtf8(L"net", L"ca_bundle", "");
  if (!caBundle.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caBundle.c_str());
}

// The jar holds the login session: it exists at 0600 before libcurl writes it (libcurl keeps
// the mode of an existing jar, a new one would get the umask's 0644).
void MakePrivateFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  ::fchmod(fd, 0600);
  ::close(fd);
}

void SetCookieOptions(CURL* curl, const std::string& readFile, const std::string& jarFile) {
  if (!readFile.empty()) curl_easy_setopt(curl, CURLOPT_COOKIEFILE, readFile.c_str());
  if (!jarFile.empty()) {
    MakePrivateFile(jarFile);
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_COOKIEJAR, jarFile.c_str());
  }
}

// Owns the easy handle and the header list of one transfer; both are released in every case.
struct Transfer {
  CURL* curl = curl_easy_init();
  curl_slist* headerList = nullptr;
  ~Transfer() {
    if (curl) curl_easy_cleanup(curl);
    if (headerList) curl_slist_free_all(headerList);
  }
  void SetHeader(const std::string& header) {
    if (header.empty()) return;
    headerList = curl_slist_append(nullptr, header.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
  }
};

// The shared after-transfer checks of the three logging styles.
enum class LogStyle { Plain, Bracketed };

bool CheckResult(CURL* curl, CURLcode code, const char* function, const std::string& url,
                 LogStyle style, std::string& error, long* statusOut) {
  std::string logUrl = LoggedUrl(url);
  if (code != CURLE_OK) {
    error = std::string("curl_easy_perform failure! ") + common::Utf8ToAnsi(curl_easy_strerror(code));
    common::WriteLog(kLogFile, style == LogStyle::Plain
        ? common::FormatNarrow("func:%s,\r\nurl:%s,\r\nerr:%s,\r\ncode:%d", function, logUrl.c_str(), error.c_str(), code)
        : common::FormatNarrow("func:[%s],url:[%s],err:[%s],code:[%d]", function, logUrl.c_str(), error.c_str(), code));
    return false;
  }
  long status = 0;
  CURLcode infoCode = curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (infoCode != CURLE_OK) {
    error = common::FormatNarrow("curl_easy_getinfo failure,code:%d,err:%s", infoCode,
                                 common::Utf8ToAnsi(curl_easy_strerror(infoCode)).c_str());
    common::WriteLog(kLogFile, style == LogStyle::Plain
        ? common::FormatNarrow("func:%s,url:%s,\r\nerr:%s\r\ncode:%d", function, logUrl.c_str(), error.c_str(), infoCode)
        : common::FormatNarrow("func:[%s],url:[%s],err:[%s],code:[%d]\r\n", function, logUrl.c_str(), error.c_str(), infoCode));
    return false;
  }
  if (status != 200) {
    error = common::FormatNarrow("curl_easy_getinfo status_code:%ld", status);
    if (statusOut) *statusOut = status;
    common::WriteLog(kLogFile, style == LogStyle::Plain
        ? common::FormatNarrow("func:%s,url:%s,\r\nerr:%s\r\n", function, logUrl.c_str(), error.c_str())
        : common::FormatNarrow("func:[%s],url:[%s],err:[%s]\r\n", function, logUrl.c_str(), error.c_str()));
    return false;
  }
  return true;
}

void LogEmptyUrl(const char* function, const std::string& error) {
  common::WriteLog(kLogFile, common::FormatNarrow("func:%s,\r\nerr:%s\r\n", function, error.c_str()));
}

void LogInitFailed(const char* function, const std::string& url, const std::string& error) {
  common::WriteLog(kLogFile, common::FormatNarrow("func:%s,\r\nurl:%s,\r\nerr:%s\r\n", function,
                                                  LoggedUrl(url).c_str(), error.c_str()));
}

}  // namespace

void InitCurlGlobal() {
  std::call_once(g_globalInitOnce, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

void CleanupCurlGlobal() { curl_global_cleanup(); }

struct CCurlInterface::Request {
  std::string url;
  std::string header;
  std::string userAgent;
  std::string cookieReadFile;
  std::string cookieString;
  std::string cookieJarFile;
  bool keepHeaders = false;
  ResponseHeaders* headers = nullptr;
};

CCurlInterface& CCurlInterface::Instance() {
  static CCurlInterface instance;
  return instance;
}

CCurlInterface::CCurlInterface() {
  InitCurlGlobal();
  mainCookieFile_ = common::WideToAnsi(common::GetCommonAppDataDir()) + kCookieFileName;
  qrCookieFile_ = mainCookieFile_ + "_tmp";
  // Leftovers of an older layout that kept the cookie files in the temporary folder.
  std::string temp = common::WideToAnsi(common::GetTempDir());
  if (!temp.empty()) {
    std::remove((temp + kCookieFileName).c_str());
    std::remove((temp + kCookieFileName + "_tmpex").c_str());
  }
}

const std::string& CCurlInterface::SlotFile(CookieFileSlot slot) const {
  static const std::string none;
  if (slot == kCookieMain) return mainCookieFile_;
  if (slot == kCookieQR) return qrCookieFile_;
  return none;
}

bool CCurlInterface::PerformGet(const char* function, const Request& r, std::string& response,
                                std::string& error) {
  response.clear();
  error.clear();
  if (r.url.empty()) {
    error = "url is empty!!!";
    LogEmptyUrl(function, error);
    return false;
  }
  Transfer t;
  if (!t.curl) {
    error = "curl_easy_init failure!!!";
    LogInitFailed(function, r.url, error);
    return false;
  }
  const Limits limits = ReadLimits();
  Sink sink;
  // With the headers kept they arrive through the same buffer: room for them besides the body.
  sink.cap = static_cast<size_t>(limits.maxAnswerBytes) + (r.keepHeaders ? kHeaderAllowance : 0);
  std::string& buffer = sink.buffer;
  CURL* curl = t.curl;
  curl_easy_setopt(curl, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, nullptr);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  SetCommonOptions(curl, sink, limits.timeoutMs, limits.connectTimeoutMs, limits, limits.maxAnswerBytes);
  t.SetHeader(r.header);
  if (!r.userAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, r.userAgent.c_str());
  if (!r.cookieString.empty()) curl_easy_setopt(curl, CURLOPT_COOKIE, r.cookieString.c_str());
  SetCookieOptions(curl, r.cookieReadFile, r.cookieJarFile);
  if (r.keepHeaders) curl_easy_setopt(curl, CURLOPT_HEADER, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  ApplyCaBundle(curl);

  CURLcode code = Perform(curl, sink);
  if (!CheckResult(curl, code, function, r.url, LogStyle::Plain, error, nullptr)) return false;
  if (r.keepHeaders) {
    curl_off_t headerSize = 0;
    long size = 0;
    if (curl_easy_getinfo(curl, CURLINFO_HEADER_SIZE, &size) == CURLE_OK) headerSize = size;
    if (headerSize > 0) {
      size_t n = std::min(static_cast<size_t>(headerSize), buffer.size());
      if (r.headers) SplitHeaderBlock(buffer.substr(0, n), *r.headers);
      buffer.erase(0, n);
    }
  }
  response.swap(buffer);
  return true;
}

bool CCurlInterface::CurlGetRequest(const std::string& url, const std::string& header,
                                    const std::string& userAgent, std::string& response,
                                    std::string& error, bool readCookieFile, bool writeCookieJar,
                                    bool keepHeaders, ResponseHeaders* headers) {
  Request r{url, header, userAgent, readCookieFile ? mainCookieFile_ : "", "",
            writeCookieJar ? mainCookieFile_ : "", keepHeaders, headers};
  return PerformGet("CCurlInterface::CurlGetRequest", r, response, error);
}

bool CCurlInterface::CurlGetRequest(const std::string& url, const std::string& header,
                                    const std::string& userAgent, std::string& response,
                                    std::string& error, const std::string& cookie,
                                    bool writeCookieJar, bool keepHeaders, ResponseHeaders* headers) {
  Request r{url, header, userAgent, "", cookie, writeCookieJar ? mainCookieFile_ : "", keepHeaders, headers};
  return PerformGet("CCurlInterface::CurlGetRequest", r, response, error);
}

bool CCurlInterface::CurlGetRequestForQR(const std::string& url, const std::string& header,
                                         const std::string& userAgent, std::string& response,
                                         std::string& error, CookieFileSlot readFrom,
                                         CookieFileSlot writeTo, bool keepHeaders,
                                         ResponseHeaders* headers) {
  Request r{url, header, userAgent, SlotFile(readFrom), "", SlotFile(writeTo), keepHeaders, headers};
  return PerformGet("CCurlInterface::CurlGetRequestForQR", r, response, error);
}

bool CCurlInterface::UploadFileByCurlPostRequest(const std::string& url, const std::string& puid,
                                                 const std::string& localPath,
                                                 const std::string& header,
                                                 const std::string& userAgent,
                                                 std::string& response, std::string& error,
                                                 bool readCookieFile, bool writeCookieJar) {
  const char* function = "CCurlInterface::UploadFileByCurlPostRequest";
  response.clear();
  error.clear();
  if (url.empty()) {
    error = "url is empty!!!";
    LogEmptyUrl(function, error);
    return false;
  }
  std::string path = common::ReplaceAll(localPath, "\\", "/");
  size_t slash = path.rfind('/');
  std::string fileName = common::AnsiToUtf8(slash == std::string::npos ? path : path.substr(slash + 1));
  std::string pathUtf8 = common::AnsiToUtf8(path);

  Transfer t;
  if (!t.curl) {
    error = "curl_easy_init failure!!!";
    LogInitFailed(function, url, error);
    return false;
  }
  CURL* curl = t.curl;
  // The form (libcurl's mime form: the same multipart body as the older form API) lives as
  // long as the transfer and is released after it.
  struct MimeOwner {
    curl_mime* mime;
    ~MimeOwner() { curl_mime_free(mime); }
  } form{curl_mime_init(curl)};
  curl_mimepart* part = curl_mime_addpart(form.mime);
  curl_mime_name(part, "file");
  curl_mime_filedata(part, pathUtf8.c_str());
  curl_mime_filename(part, fileName.c_str());
  part = curl_mime_addpart(form.mime);
  curl_mime_name(part, "puid");
  curl_mime_data(part, puid.c_str(), CURL_ZERO_TERMINATED);

  const Limits limits = ReadLimits();
  Sink sink;
  sink.cap = static_cast<size_t>(limits.maxAnswerBytes);
  std::string& buffer = sink.buffer;
  // libcurl's verbose trace shows request headers (cookies): only with the diagnostic echo
  // switched on. Its progress meter never (SetCommonOptions).
  const bool trace = common::g_debugOutputEcho.load();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, trace ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // A large upload may take longer than an answer: its own overall limit, the same connect limit.
  SetCommonOptions(curl, sink, limits.uploadTimeoutMs, limits.connectTimeoutMs, limits, limits.maxAnswerBytes);
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, form.mime);
  t.SetHeader(header);
  if (!userAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
  SetCookieOptions(curl, readCookieFile ? mainCookieFile_ : "", writeCookieJar ? mainCookieFile_ : "");
  ApplyCaBundle(curl);

  CURLcode code = Perform(curl, sink);
  if (!CheckResult(curl, code, function, url, LogStyle::Plain, error, nullptr)) return false;
  response.swap(buffer);
  return true;
}

bool CCurlInterface::GetPicByRequest(const std::string& url, const std::string& header,
                                     const std::string& userAgent, char** data, size_t* length,
                                     long* status, std::string& error, bool readCookieFile,
                                     bool writeCookieJar) {
  const char* function = "CCurlInterface::GetPicByRequest";
  error.clear();
  if (data) *data = nullptr;
  if (length) *length = 0;
  if (url.empty()) {
    error = "url is empty";
    common::WriteLog(kLogFile, common::FormatNarrow("func:[%s],err:[%s]\r\n", function, error.c_str()));
    return false;
  }
  Transfer t;
  if (!t.curl) {
    error = "curl_easy_init is failure";
    common::WriteLog(kLogFile, common::FormatNarrow("func:[%s],url:[%s],err:[%s]\r\n", function,
                                                    LoggedUrl(url).c_str(), error.c_str()));
    return false;
  }
  CURL* curl = t.curl;
  const Limits limits = ReadLimits();
  Sink sink;
  sink.cap = static_cast<size_t>(limits.maxPictureBytes);
  std::string& buffer = sink.buffer;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  SetCommonOptions(curl, sink, limits.timeoutMs, limits.connectTimeoutMs, limits, limits.maxPictureBytes);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  t.SetHeader(header);
  if (!userAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
  SetCookieOptions(curl, readCookieFile ? mainCookieFile_ : "", writeCookieJar ? mainCookieFile_ : "");
  // Picture downloads run on workers too: no signals for name resolution time-outs.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  ApplyCaBundle(curl);

  CURLcode code = Perform(curl, sink);
  if (!CheckResult(curl, code, function, url, LogStyle::Bracketed, error, status)) return false;
  char* out = new char[buffer.size() + 1];
  std::memset(out, 0, buffer.size() + 1);
  std::memcpy(out, buffer.data(), buffer.size());
  if (data)
    *data = out;
  else
    delete[] out;
  if (length) *length = buffer.size();
  return true;
}

}  // namespace net
