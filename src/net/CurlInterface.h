#pragma once
// The only place where the program's own server traffic meets the network: five blocking
// operations over libcurl's easy interface. Each call builds a fresh handle, performs one
// transfer and tears the handle down; the login state travels between calls only through two
// cookie files that the caller switches on per call. Any thread; calls never share a handle.
//
// TLS: certificate and host-name verification are always on. The setting [net] ca_bundle names a
// CA file to trust instead of the system store (the simulated platform's own authority in tests
// and the demo); empty means the system store.
//
// Limits ([net], read again when another settings file is loaded; out of range -> the default):
//   timeout_ms (20000)          whole transfer of every GET and picture download
//   connect_timeout_ms (20000)  connecting, every operation
//   upload_timeout_ms (120000)  whole transfer of the multipart upload
//   low_speed_bytes (1024), low_speed_seconds (15)
//                               a transfer slower than that for that long is given up
//   max_answer_bytes (4 MiB)    every GET answer (the head picture's too) and upload answer
//   max_picture_bytes (8 MiB)   GetPicByRequest
// A larger answer fails with libcurl's "Maximum file size exceeded". Only http and https are
// spoken, also after a redirect; at most 10 redirects are followed; always HTTP/1.1, so header
// names arrive as the server wrote them.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace net {

// (name, value) per response header line, in arrival order; values keep their leading blank.
using ResponseHeaders = std::vector<std::pair<std::string, std::string>>;

// Which cookie file CurlGetRequestForQR reads or writes: 0 none, 1 main, 2 QR; others none.
using CookieFileSlot = int;
constexpr CookieFileSlot kCookieNone = 0;
constexpr CookieFileSlot kCookieMain = 1;
constexpr CookieFileSlot kCookieQR = 2;

// Only http and https, also after a redirect, and at most maxRedirects redirects: for every
// transfer to a server of the platform (curl is a CURL*).
void RestrictToWebProtocols(void* curl, long maxRedirects);

// libcurl's global set-up, done once at start-up before any thread runs (safe to call again).
void InitCurlGlobal();
void CleanupCurlGlobal();

// Splits a raw header block: the first line (status line) is dropped, then every CR LF-ended line
// containing ":" becomes (text before the first ":", text after it). Lines without ":" (the status
// lines of later answers in a redirect chain) are skipped.
void SplitHeaderBlock(const std::string& block, ResponseHeaders& headers);

class CCurlInterface {
 public:
  static CCurlInterface& Instance();

  bool CurlGetRequest(const std::string& url, const std::string& header, const std::string& userAgent,
                      std::string& response, std::string& error, bool readCookieFile,
                      bool writeCookieJar, bool keepHeaders, ResponseHeaders* headers);
  // Sends cookie (CURLOPT_COOKIE) when non-empty instead of reading the cookie file.
  bool CurlGetRequest(const std::string& url, const std::string& header, const std::string& userAgent,
                      std::string& response, std::string& error, const std::string& cookie,
                      bool writeCookieJar, bool keepHeaders, ResponseHeaders* headers);
  bool CurlGetRequestForQR(const std::string& url, const std::string& header,
                           const std::string& userAgent, std::string& response, std::string& error,
                           CookieFileSlot readFrom, CookieFileSlot writeTo, bool keepHeaders,
                           ResponseHeaders* headers);
  // multipart/form-data POST: part "file" (the file, sent under its bare name) and part "puid".
  bool UploadFileByCurlPostRequest(const std::string& url, const std::string& puid,
                                   const std::string& localPath, const std::string& header,
                                   const std::string& userAgent, std::string& response,
                                   std::string& error, bool readCookieFile, bool writeCookieJar);
  // The body as a zero-terminated heap buffer of length + 1 bytes (free with delete[]). status is
  // written only when it is not 200.
  bool GetPicByRequest(const std::string& url, const std::string& header, const std::string& userAgent,
                       char** data, size_t* length, long* status, std::string& error,
                       bool readCookieFile, bool writeCookieJar);

  const std::string& MainCookieFile() const { return mainCookieFile_; }
  const std::string& QRCookieFile() const { return qrCookieFile_; }

 private:
  CCurlInterface();
  struct Request;
  bool PerformGet(const char* function, const Request& request, std::string& response,
                  std::string& error);
  const std::string& SlotFile(CookieFileSlot slot) const;

  std::string mainCookieFile_;
  std::string qrCookieFile_;
  std::wstring reserved_;
};

}  // namespace net
