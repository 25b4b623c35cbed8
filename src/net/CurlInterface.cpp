/*
 * Turns each server call into one blocking HttpRequest built from the [net] settings, the caller's
 * header and agent, and the cookie files chosen for that call. The request methods reject an empty
 * URL, then hand the request to Run, which accepts only a completed transfer with status 200;
 * other outcomes become an error text and a log line. The GETs share PerformGet, while the upload
 * and the picture download call Run themselves. Between calls the class keeps only the cookie file
 * paths, fixed in the constructor.
 */
#include "net/CurlInterface.h"

#include <cstdio>
#include <cstring>

#include "common/DebugSwitches.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"

namespace net {
namespace {

constexpr const wchar_t* kLogFile = L"exam_curl.txt";
constexpr const char* kCookieFileName = "de1zavu_webexam.tmp";

// The two styles of this transport's failure lines.
enum class LogStyle { Plain, Bracketed };

// The request of one operation: [net]'s limits and CA file, the caller's header line and agent.
HttpRequest BaseRequest(const std::string& url, const std::string& header, const std::string& userAgent) {
  // The settings are fetched per request, not kept in the class, so the limits of a newly loaded
  // settings file apply from the next call on.
  HttpRequest r = NetRequest(url, ReadNetSettings(common::Settings::Instance()));
  if (!header.empty()) r.headers.push_back(header);
  r.userAgent = userAgent;
  return r;
}

// Runs the transfer; false with error set and one log line unless it ended in a 200 answer.
bool Run(const char* function, const HttpRequest& request, LogStyle style, HttpResult& result, std::string& error,
         long* statusOut) {
  const bool plain = style == LogStyle::Plain;
  result = PerformTransfer(request);
  // The log lines below use this form of the address, not request.url itself; a new log line
  // should do the same.
  const std::string logUrl = LoggedUrl(request.url);
  // The checks run from the earliest failure to the latest, and each relies on the one before: the
  // status means something only once the transfer started, ended with code 0 and its info could be
  // read.
  if (!result.started) {
    error = plain ? "curl_easy_init failure!!!" : "curl_easy_init is failure";
    common::WriteLog(
        kLogFile,
        plain ? common::FormatNarrow("func:%s,\r\nurl:%s,\r\nerr:%s\r\n", function, logUrl.c_str(), error.c_str())
              : common::FormatNarrow("func:[%s],url:[%s],err:[%s]\r\n", function, logUrl.c_str(), error.c_str()));
    return false;
  }
  if (result.code != 0) {
    // Converted from UTF-8 to the ANSI code page because error goes both into the narrow log line
    // and back to the caller.
    error = std::string("curl_easy_perform failure! ") + common::Utf8ToAnsi(TransferErrorText(result.code));
    common::WriteLog(kLogFile, plain ? common::FormatNarrow("func:%s,\r\nurl:%s,\r\nerr:%s,\r\ncode:%d", function,
                                                            logUrl.c_str(), error.c_str(), result.code)
                                     : common::FormatNarrow("func:[%s],url:[%s],err:[%s],code:[%d]", function,
                                                            logUrl.c_str(), error.c_str(), result.code));
    return false;
  }
  if (result.infoCode != 0) {
    error = common::FormatNarrow("curl_easy_getinfo failure,code:%d,err:%s", result.infoCode,
                                 common::Utf8ToAnsi(TransferErrorText(result.infoCode)).c_str());
    common::WriteLog(kLogFile, plain ? common::FormatNarrow("func:%s,url:%s,\r\nerr:%s\r\ncode:%d", function,
                                                            logUrl.c_str(), error.c_str(), result.infoCode)
                                     : common::FormatNarrow("func:[%s],url:[%s],err:[%s],code:[%d]\r\n", function,
                                                            logUrl.c_str(), error.c_str(), result.infoCode));
    return false;
  }
  // Other success codes fail too: a 204 ends here just like a 404, which gives "curl_easy_getinfo
  // status_code:404".
  if (result.status != 200) {
    error = common::FormatNarrow("curl_easy_getinfo status_code:%ld", result.status);
    // The one place statusOut is written. After a success or an earlier failure it keeps the
    // caller's value, so a caller that wants to tell a transport failure from an HTTP error must
    // preset it.
    if (statusOut) *statusOut = result.status;
    common::WriteLog(
        kLogFile,
        plain ? common::FormatNarrow("func:%s,url:%s,\r\nerr:%s\r\n", function, logUrl.c_str(), error.c_str())
              : common::FormatNarrow("func:[%s],url:[%s],err:[%s]\r\n", function, logUrl.c_str(), error.c_str()));
    return false;
  }
  return true;
}

void LogEmptyUrl(const char* function, const std::string& error) {
  common::WriteLog(kLogFile, common::FormatNarrow("func:%s,\r\nerr:%s\r\n", function, error.c_str()));
}

}  // namespace

CCurlInterface& CCurlInterface::Instance() {
  // Built on first use, and only once even when several threads arrive together, so InitCurlGlobal
  // has run before a request can be made through the instance.
  static CCurlInterface instance;
  return instance;
}

CCurlInterface::CCurlInterface() {
  InitCurlGlobal();
  mainCookieFile_ = common::WideToAnsi(common::GetCommonAppDataDir()) + kCookieFileName;
  // The same folder and name with "_tmp" appended, so the QR login's cookies can be kept apart
  // from the main ones.
  qrCookieFile_ = mainCookieFile_ + "_tmp";
  // Leftovers of an older layout that kept the cookie files in the temporary folder.
  std::string temp = common::WideToAnsi(common::GetTempDir());
  // With an empty folder the names below would be relative and would hit files in the working
  // directory. The result of remove is ignored, since the files are normally absent.
  if (!temp.empty()) {
    std::remove((temp + kCookieFileName).c_str());
    std::remove((temp + kCookieFileName + "_tmpex").c_str());
  }
}

const std::string& CCurlInterface::SlotFile(CookieFileSlot slot) const {
  // Static because a reference is returned: the empty path must outlive the call.
  static const std::string none;
  if (slot == kCookieMain) return mainCookieFile_;
  if (slot == kCookieQR) return qrCookieFile_;
  return none;
}

bool CCurlInterface::PerformGet(const char* function, HttpRequest request, ResponseHeaders* headers,
                                std::string& response, std::string& error) {
  response.clear();
  error.clear();
  // Response and error are already cleared here, so a failed GET never leaves an earlier answer in
  // the caller's string.
  if (request.url.empty()) {
    error = "url is empty!!!";
    LogEmptyUrl(function, error);
    return false;
  }
  HttpResult result;
  if (!Run(function, request, LogStyle::Plain, result, error, nullptr)) return false;
  // Appended, not assigned: headers the caller already holds stay in front. A failed transfer adds
  // none.
  if (request.keepHeaders && headers) headers->insert(headers->end(), result.headers.begin(), result.headers.end());
  response.swap(result.body);
  return true;
}

bool CCurlInterface::CurlGetRequest(const std::string& url, const std::string& header, const std::string& userAgent,
                                    std::string& response, std::string& error, bool readCookieFile, bool writeCookieJar,
                                    bool keepHeaders, ResponseHeaders* headers) {
  HttpRequest r = BaseRequest(url, header, userAgent);
  // Reading and writing are separate switches on the same file: with readCookieFile alone, the
  // stored cookies are used but the answer's cookies are not saved.
  if (readCookieFile) r.cookieFile = mainCookieFile_;
  if (writeCookieJar) r.cookieJar = mainCookieFile_;
  r.keepHeaders = keepHeaders;
  return PerformGet("CCurlInterface::CurlGetRequest", std::move(r), headers, response, error);
}

bool CCurlInterface::CurlGetRequest(const std::string& url, const std::string& header, const std::string& userAgent,
                                    std::string& response, std::string& error, const std::string& cookie,
                                    bool writeCookieJar, bool keepHeaders, ResponseHeaders* headers) {
  HttpRequest r = BaseRequest(url, header, userAgent);
  // No cookieFile is set in this overload, so the given text is not mixed with the main file's
  // cookies; the answer's cookies can still be saved there.
  r.cookie = cookie;
  if (writeCookieJar) r.cookieJar = mainCookieFile_;
  r.keepHeaders = keepHeaders;
  return PerformGet("CCurlInterface::CurlGetRequest", std::move(r), headers, response, error);
}

bool CCurlInterface::CurlGetRequestForQR(const std::string& url, const std::string& header,
                                         const std::string& userAgent, std::string& response, std::string& error,
                                         CookieFileSlot readFrom, CookieFileSlot writeTo, bool keepHeaders,
                                         ResponseHeaders* headers) {
  HttpRequest r = BaseRequest(url, header, userAgent);
  // The two slots may differ: readFrom 1 with writeTo 2 starts from the main cookies and saves to
  // the QR file, leaving the main file as it was.
  r.cookieFile = SlotFile(readFrom);
  r.cookieJar = SlotFile(writeTo);
  r.keepHeaders = keepHeaders;
  return PerformGet("CCurlInterface::CurlGetRequestForQR", std::move(r), headers, response, error);
}

bool CCurlInterface::UploadFileByCurlPostRequest(const std::string& url, const std::string& puid,
                                                 const std::string& localPath, const std::string& header,
                                                 const std::string& userAgent, std::string& response,
                                                 std::string& error, bool readCookieFile, bool writeCookieJar) {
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
  // C:/a/b.jpg gives b.jpg; a path without a slash is taken whole.
  std::string fileName = common::AnsiToUtf8(slash == std::string::npos ? path : path.substr(slash + 1));

  const NetSettings net = ReadNetSettings(common::Settings::Instance());
  HttpRequest r = BaseRequest(url, header, userAgent);
  // A large upload may take longer than an answer: its own overall limit, the same connect limit.
  r.timeoutMs = net.uploadTimeoutMs;
  // The local path comes in the ANSI code page, but the form parts get path and name in UTF-8.
  r.form = {FormPart::File("file", common::AnsiToUtf8(path), fileName), FormPart::Text("puid", puid)};
  if (readCookieFile) r.cookieFile = mainCookieFile_;
  if (writeCookieJar) r.cookieJar = mainCookieFile_;
  // libcurl's verbose trace shows request headers (cookies): only with the diagnostic echo
  // switched on.
  r.trace = common::g_debugOutputEcho.load();
  HttpResult result;
  if (!Run(function, r, LogStyle::Plain, result, error, nullptr)) return false;
  response.swap(result.body);
  return true;
}

bool CCurlInterface::GetPicByRequest(const std::string& url, const std::string& header, const std::string& userAgent,
                                     char** data, size_t* length, long* status, std::string& error, bool readCookieFile,
                                     bool writeCookieJar) {
  const char* function = "CCurlInterface::GetPicByRequest";
  error.clear();
  // The outputs are reset before the first check, so after any failure the caller sees null and 0
  // and has nothing to free. The status is left alone.
  if (data) *data = nullptr;
  if (length) *length = 0;
  if (url.empty()) {
    error = "url is empty";
    common::WriteLog(kLogFile, common::FormatNarrow("func:[%s],err:[%s]\r\n", function, error.c_str()));
    return false;
  }
  HttpRequest r = BaseRequest(url, header, userAgent);
  // Pictures get their own size limit here in place of the one for ordinary answers.
  r.bodyCap = static_cast<size_t>(ReadNetSettings(common::Settings::Instance()).maxPictureBytes);
  if (readCookieFile) r.cookieFile = mainCookieFile_;
  if (writeCookieJar) r.cookieJar = mainCookieFile_;
  HttpResult result;
  if (!Run(function, r, LogStyle::Bracketed, result, error, status)) return false;
  const std::string& buffer = result.body;
  // The extra byte stays zero and is not counted: a 10-byte body takes 11 bytes and reports length
  // 10. An empty body still gives a one-byte buffer, so a success with data set always hands out
  // memory to free.
  char* out = new char[buffer.size() + 1];
  std::memset(out, 0, buffer.size() + 1);
  std::memcpy(out, buffer.data(), buffer.size());
  // Ownership passes to the caller here. Without a data pointer the buffer is freed at once, and
  // length can still be asked for on its own.
  if (data) *data = out;
  else delete[] out;
  if (length) *length = buffer.size();
  return true;
}

}  // namespace net
