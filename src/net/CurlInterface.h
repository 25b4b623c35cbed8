#pragma once
// The program's own server traffic: five blocking operations, each one transfer of the one HTTP
// path (net/HttpTransfer.h: fresh handle, TLS checks, http/https only, at most 10 redirects,
// HTTP/1.1, capped answer). The login state travels between calls only through two cookie files
// that the caller switches on per call. Any thread; calls never share a handle.
//
// Limits and CA file: [net] (NetSettings), read again when another settings file is loaded:
// timeout_ms for every GET and picture download, upload_timeout_ms for the multipart upload,
// connect_timeout_ms and the low-speed floor for all; max_answer_bytes caps every GET answer (the
// head picture's too) and upload answer, max_picture_bytes GetPicByRequest. A larger answer fails
// with libcurl's "Maximum file size exceeded".
#include <cstddef>
#include <string>

#include "net/HttpTransfer.h"

namespace net {

// Which cookie file CurlGetRequestForQR reads or writes: 0 none, 1 main, 2 QR; others none.
using CookieFileSlot = int;
constexpr CookieFileSlot kCookieNone = 0;
constexpr CookieFileSlot kCookieMain = 1;
constexpr CookieFileSlot kCookieQR = 2;

class CCurlInterface {
 public:
  static CCurlInterface& Instance();

  bool CurlGetRequest(const std::string& url, const std::string& header, const std::string& userAgent,
                      std::string& response, std::string& error, bool readCookieFile, bool writeCookieJar,
                      bool keepHeaders, ResponseHeaders* headers);
  // Sends cookie (CURLOPT_COOKIE) when non-empty instead of reading the cookie file.
  bool CurlGetRequest(const std::string& url, const std::string& header, const std::string& userAgent,
                      std::string& response, std::string& error, const std::string& cookie, bool writeCookieJar,
                      bool keepHeaders, ResponseHeaders* headers);
  bool CurlGetRequestForQR(const std::string& url, const std::string& header, const std::string& userAgent,
                           std::string& response, std::string& error, CookieFileSlot readFrom, CookieFileSlot writeTo,
                           bool keepHeaders, ResponseHeaders* headers);
  // multipart/form-data POST: part "file" (the file, sent under its bare name) and part "puid".
  bool UploadFileByCurlPostRequest(const std::string& url, const std::string& puid, const std::string& localPath,
                                   const std::string& header, const std::string& userAgent, std::string& response,
                                   std::string& error, bool readCookieFile, bool writeCookieJar);
  // The body as a zero-terminated heap buffer of length + 1 bytes (free with delete[]). status is
  // written only when it is not 200.
  bool GetPicByRequest(const std::string& url, const std::string& header, const std::string& userAgent, char** data,
                       size_t* length, long* status, std::string& error, bool readCookieFile, bool writeCookieJar);

  const std::string& MainCookieFile() const { return mainCookieFile_; }
  const std::string& QRCookieFile() const { return qrCookieFile_; }

 private:
  CCurlInterface();
  bool PerformGet(const char* function, HttpRequest request, ResponseHeaders* headers, std::string& response,
                  std::string& error);
  const std::string& SlotFile(CookieFileSlot slot) const;

  std::string mainCookieFile_;
  std::string qrCookieFile_;
  std::wstring reserved_;
};

}  // namespace net
