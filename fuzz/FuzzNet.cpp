// libFuzzer entry for the server-answer parsers, the Set-Cookie parser and the header-block
// splitter. One binary; FUZZ_TARGET (environment) picks what the input goes to.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/CurlInterface.h"
#include "net/LoginCookies.h"
#include "net/ResponseParsers.h"

namespace {

enum Target { kQrDetail, kQrState, kLoginResult, kIMAccount, kVerifyRequest, kVerifyResult, kCloudToken,
              kObjectId, kLoginUrl, kSetCookie, kHeaderBlock, kCount };

int SelectedTarget() {
  static const char* names[kCount] = {"qr_detail", "qr_state", "login_result", "im_account", "verify_request",
                                      "verify_result", "cloud_token", "object_id", "login_url", "set_cookie",
                                      "header_block"};
  static int selected = [] {
    const char* env = std::getenv("FUZZ_TARGET");
    for (int i = 0; env && i < kCount; ++i)
      if (std::strcmp(env, names[i]) == 0) return i;
    std::abort();  // an unknown target is a set-up error, not a finding
  }();
  return selected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::wstring error;
  switch (SelectedTarget()) {
    case kQrDetail: {
      net::QRCodeInfo info;
      net::StatusResult result;
      net::ParseQRCodeDetail(input, info, result, error);
      break;
    }
    case kQrState: {
      net::QRCodeState state;
      net::ParseQRCodeState(input, state, error);
      break;
    }
    case kLoginResult: {
      net::LoginUserRecord user;
      net::ParseLoginResult(input, user, error);
      break;
    }
    case kIMAccount: {
      net::LoginUserRecord user;
      net::StatusResult result;
      net::ParseIMAccount(input, user, result, error);
      break;
    }
    case kVerifyRequest: {
      net::VerifyRequest request;
      net::ParseVerifyRequest(input, request, error);
      break;
    }
    case kVerifyResult: {
      net::StatusResult result;
      net::ParseVerifyResult(input, result, error);
      break;
    }
    case kCloudToken: {
      std::string token;
      net::ParseCloudToken(input, token, error);
      break;
    }
    case kObjectId: {
      std::string id;
      net::ParseObjectId(input, id, error);
      break;
    }
    case kLoginUrl: {
      std::wstring url;
      net::ParseLoginUrl(input, url, error);
      break;
    }
    case kSetCookie: {
      net::LoginCookies list;
      net::ParseSetCookie(input, list);
      net::BuildCookieHeader(list);
      break;
    }
    case kHeaderBlock: {
      net::ResponseHeaders headers;
      net::SplitHeaderBlock(input, headers);
      net::LoginCookies list;
      net::CollectSetCookies(headers, list);
      break;
    }
  }
  return 0;
}
