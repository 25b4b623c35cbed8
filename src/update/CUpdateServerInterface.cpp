#include "update/CUpdateServerInterface.h"

#include "common/Log.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "net/HttpTransfer.h"

namespace update {
namespace {

constexpr const wchar_t* kLogFile = L"updateInfo.txt";
constexpr const char* kFunction = "CUpdateServerInterface::CurlGetRequest";

std::string CodeError(const char* what, int code) {
  return common::FormatNarrow("%s failure,code:%d,err:%s", what, code, net::TransferErrorText(code));
}

}  // namespace

bool CUpdateServerInterface::CurlGetRequest(const std::string& url, const std::string& header,
                                            const std::string& userAgent, std::string& body, std::string& error) {
  body.clear();
  error.clear();
  net::HttpRequest request = net::NetRequest(url, net::ReadNetSettings(common::Settings::Instance()));
  if (!header.empty()) request.headers.push_back(header);
  request.userAgent = userAgent;
  // The version answer decides what the updater downloads, so it must come from the service's own
  // host (and over https when the service is asked over https).
  request.redirects = net::Redirects::SameHost;
  net::HttpResult result = net::PerformTransfer(request);
  if (!result.started) {
    error = "curl init failure!";
    return false;
  }
  const std::string logUrl = net::LoggedUrl(url);
  std::string logText;
  if (result.code != 0) {
    error = CodeError("curl_easy_perform", result.code);
    logText = common::FormatNarrow("func:[%s],url:[%s],err:[%s],code:[%d]\r\n", kFunction, logUrl.c_str(),
                                   error.c_str(), result.code);
  } else if (result.infoCode != 0) {
    error = CodeError("curl_easy_getinfo", result.infoCode);
    logText = common::FormatNarrow("func:[%s],url:[%s],err:[%s],code:[%d]\r\n", kFunction, logUrl.c_str(),
                                   error.c_str(), result.infoCode);
  } else if (!result.refusedLocation.empty()) {
    error = "redirect refused,location:" + net::LoggedUrl(result.refusedLocation);
    logText = common::FormatNarrow("func:[%s],url:[%s],err:[%s]\r\n", kFunction, logUrl.c_str(), error.c_str());
  } else if (result.status != 200) {
    error = common::FormatNarrow("curl_easy_getinfo status_code:%ld", result.status);
    logText = common::FormatNarrow("func:[%s],url:[%s],err:[%s]\r\n", kFunction, logUrl.c_str(), error.c_str());
  } else {
    body.swap(result.body);
    return true;
  }
  common::WriteLog(kLogFile, logText);
  return false;
}

}  // namespace update
