// The server-answer parsers, the Set-Cookie parser and the header-block splitter.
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
