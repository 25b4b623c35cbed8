#pragma once
// The program's one way to make an HTTP request: every transfer of the client (its own server
// traffic, the version check, the crash report, the network probe) is one HttpRequest handed to
// PerformTransfer, which builds a fresh libcurl easy handle, performs the transfer and tears the
// handle down. Nothing else in src/ includes libcurl. Any thread; blocking; transfers never share
// a handle, so no connection is ever reused.
//
// What every transfer gets, whoever asks: certificate and host-name checks on (CA file: the
// request's caBundle, empty the system store); only http and https, also after a redirect; at
// most kMaxRedirects redirects; HTTP/1.1 (the login matches header names exactly, HTTP/2 sends
// them in lower case); no signals (workers); no progress meter on the candidate's console; its
// time limits and a floor under its speed; and an answer buffer with a cap, so a server cannot
// make the client hold more (an answer over the cap fails as CURLE_FILESIZE_EXCEEDED, whether its
// length was announced or not).
#include <atomic>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace common {
class Settings;
}

namespace net {

// (name, value) per response header line, in arrival order; values keep their leading blank.
using ResponseHeaders = std::vector<std::pair<std::string, std::string>>;

constexpr long kMaxRedirects = 10;

// The transfer settings of [net] (out of range -> the default):
//   timeout_ms (20000)          whole transfer of an answer (GET, picture download)
//   connect_timeout_ms (20000)  connecting, every transfer
//   upload_timeout_ms (120000)  whole transfer of an upload (multipart POST)
//   low_speed_bytes (1024), low_speed_seconds (15)
//                               a transfer slower than that for that long is given up
//   max_answer_bytes (4 MiB)    every answer but a picture
//   max_picture_bytes (8 MiB)   a picture download
//   ca_bundle ("")              a CA file to trust instead of the system store (the simulated
//                               platform's own authority in tests and the demo)
struct NetSettings {
  long timeoutMs = 20000;
  long connectTimeoutMs = 20000;
  long uploadTimeoutMs = 120000;
  long lowSpeedBytes = 1024;
  long lowSpeedSeconds = 15;
  long maxAnswerBytes = 4L * 1024 * 1024;
  long maxPictureBytes = 8L * 1024 * 1024;
  std::string caBundle;
};

// The one reader of [net]. Read again only after settings has loaded a file (LoadFrom), so a value
// out of range costs one log line per load, not one per transfer.
NetSettings ReadNetSettings(const common::Settings& settings);

// Where a transfer may be redirected (never to anything but http or https, at most kMaxRedirects
// times; one more fails as CURLE_TOO_MANY_REDIRECTS).
enum class Redirects {
  Follow,           // anywhere
  FollowKeepHttps,  // anywhere, but a request that starts over https stays on https
  SameHost,         // only to the address's own host, and only to https when it is https; another
                    // target ends the transfer with HttpResult::refusedLocation
  None,             // a redirect is the answer
};

// One part of a multipart/form-data body: the file at path (sent as fileName, base64-encoded when
// asked), or, with path empty, the text data.
struct FormPart {
  std::string name;
  std::string path;
  std::string fileName;
  std::string data;
  bool base64 = false;

  static FormPart File(std::string name, std::string path, std::string fileName, bool base64 = false) {
    return FormPart{std::move(name), std::move(path), std::move(fileName), std::string(), base64};
  }
  static FormPart Text(std::string name, std::string data) {
    return FormPart{std::move(name), std::string(), std::string(), std::move(data), false};
  }
};

struct HttpRequest {
  std::string url;
  std::vector<std::string> headers;  // request header lines ("Name: value")
  std::string userAgent;             // empty: none
  std::vector<FormPart> form;        // not empty: a multipart/form-data POST, else a GET
  std::string cookie;                // sent as the Cookie header when not empty
  std::string cookieFile;            // cookies read from this file
  std::string cookieJar;             // cookies written to this file (made 0600 before libcurl writes it)
  bool keepHeaders = false;          // the answer's headers into HttpResult::headers
  Redirects redirects = Redirects::Follow;
  long timeoutMs = 20000;
  long connectTimeoutMs = 20000;
  long lowSpeedBytes = 0;  // 0: no floor
  long lowSpeedSeconds = 0;
  size_t bodyCap = 4u * 1024 * 1024;
  bool statusOnly = false;                  // no body wanted: the transfer ends at its first byte
  std::string caBundle;                     // empty: the system store
  bool trace = false;                       // libcurl's own trace on stderr (it shows the request's cookies)
  const std::atomic<bool>* stop = nullptr;  // set while the transfer runs: it gives up
};

// A request to url with the limits and CA bundle of [net] for an answer (timeout_ms,
// max_answer_bytes); an upload or a picture download changes its time limit or its cap.
HttpRequest NetRequest(std::string url, const NetSettings& net);

struct HttpResult {
  bool started = false;  // false: libcurl could not make a handle; nothing was sent
  int code = 0;          // libcurl's result of the transfer (CURLcode; 0 = the transfer completed)
  int infoCode = 0;      // of reading the status, once the transfer completed
  long status = 0;       // HTTP status of the last answer; 0 when none came
  std::string body;
  ResponseHeaders headers;      // keepHeaders: of every answer of a redirect chain
  std::string refusedLocation;  // Redirects::SameHost: the target that was not followed
  bool stopped = false;         // the request's stop flag ended it

  // The transfer completed, and its last answer is a 200.
  bool Ok() const { return started && code == 0 && infoCode == 0 && refusedLocation.empty() && status == 200; }
};

HttpResult PerformTransfer(const HttpRequest& request);

// libcurl's text for one of its codes.
const char* TransferErrorText(int code);

// libcurl's global set-up, done once at start-up before any thread runs (PerformTransfer does it on
// first use too; safe to call again).
void InitCurlGlobal();
void CleanupCurlGlobal();

// Splits a raw header block: the first line (status line) is dropped, then every CR LF-ended line
// containing ":" becomes (text before the first ":", text after it). Lines without ":" (the status
// lines of later answers in a redirect chain) are skipped.
void SplitHeaderBlock(const std::string& block, ResponseHeaders& headers);

// The host of an http(s) address, lower case ("" when the address is not http(s), has no host,
// or carries user information or a backslash before its path: "https://a@b/" and
// "https://a\\@b/" name b to some readers and a to others).
// *scheme (when given) gets "http" or "https".
std::string HostOfAddress(const std::string& address, std::string* scheme = nullptr);

// An address as a log line may hold it: in the log's encoding, without any password value, and
// without control characters of its own ("?" instead), so it cannot start a line of its own.
std::string LoggedUrl(const std::string& utf8);
// An answer as a log line may hold it: in the log's encoding, without password values, at most
// kLoggedAnswerBytes of it (cut at a character boundary), then how long it was.
constexpr size_t kLoggedAnswerBytes = 4096;
std::string LoggedAnswer(const std::string& utf8);

}  // namespace net
