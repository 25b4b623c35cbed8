// The server-answer parsers, the Set-Cookie parser and the header-block splitter.
#include <cstdlib>
#include <string>

#include "FuzzTarget.h"
#include "net/CurlInterface.h"
#include "net/LoginCookies.h"
#include "net/ResponseParsers.h"

TAVRO_FUZZ_TARGET(qr_detail) {
  net::QRCodeInfo info;
  net::StatusResult result;
  std::wstring error;
  net::ParseQRCodeDetail(input, info, result, error);
}

TAVRO_FUZZ_TARGET(qr_state) {
  net::QRCodeState state;
  std::wstring error;
  net::ParseQRCodeState(input, state, error);
}

TAVRO_FUZZ_TARGET(login_result) {
  net::LoginUserRecord user;
  std::wstring error;
  net::ParseLoginResult(input, user, error);
}

TAVRO_FUZZ_TARGET(im_account) {
  net::LoginUserRecord user;
  net::StatusResult result;
  std::wstring error;
  net::ParseIMAccount(input, user, result, error);
}

TAVRO_FUZZ_TARGET(verify_request) {
  net::VerifyRequest request;
  std::wstring error;
  net::ParseVerifyRequest(input, request, error);
}

TAVRO_FUZZ_TARGET(verify_result) {
  net::StatusResult result;
  std::wstring error;
  net::ParseVerifyResult(input, result, error);
}

TAVRO_FUZZ_TARGET(cloud_token) {
  std::string token;
  std::wstring error;
  net::ParseCloudToken(input, token, error);
}

TAVRO_FUZZ_TARGET(object_id) {
  std::string id;
  std::wstring error;
  net::ParseObjectId(input, id, error);
}

TAVRO_FUZZ_TARGET(login_url) {
  std::wstring url, error;
  net::ParseLoginUrl(input, url, error);
}

TAVRO_FUZZ_TARGET(set_cookie) {
  net::LoginCookies list;
  net::ParseSetCookie(input, list);
  net::BuildCookieHeader(list);
}

TAVRO_FUZZ_TARGET(header_block) {
  net::ResponseHeaders headers;
  net::SplitHeaderBlock(input, headers);
  net::LoginCookies list;
  net::CollectSetCookies(headers, list);
}

// The cookie hand-over: what the browser's cookie visitor collects (any page or server may have
// set those cookies) becomes the login cookie list, sent again as a Cookie header by the
// transport. Records of four NUL-separated fields (name, value, domain, path), one a line.
TAVRO_FUZZ_TARGET(cookie_handover) {
  net::LoginCookies cookies;
  size_t start = 0;
  while (start < input.size() && cookies.size() < 64) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    const std::string line = input.substr(start, end - start);
    start = end + 1;
    net::LoginCookie c;
    std::string* fields[] = {&c.name, &c.value, &c.domain, &c.path};
    size_t from = 0;
    for (std::string* field : fields) {
      const size_t to = line.find('\0', from);
      *field = line.substr(from, to == std::string::npos ? std::string::npos : to - from);
      if (to == std::string::npos) break;
      from = to + 1;
    }
    cookies.push_back(c);
  }
  net::LoginCookieList::Instance().Replace(cookies);
  std::string header;
  net::BuildCookieHeader(header);
  // One header line of name=value pairs: nothing that ends the line or splits a pair.
  for (char ch : header)
    if (ch == '\r' || ch == '\n' || ch == '\0') std::abort();
  if (header != net::BuildCookieHeader(cookies)) std::abort();
}
