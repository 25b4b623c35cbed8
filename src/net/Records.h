#pragma once
// The small records that server answers are turned into. Plain values, copyable, no behaviour.
#include <array>
#include <cstdint>
#include <string>

namespace net {

struct StatusResult {
  bool ok = false;
  std::wstring message;
};

struct QRCodeInfo {
  std::string qrenc;
  std::string qrid;
  std::string content;  // text drawn as the QR symbol
};

// One answer of the QR poll. type: 0 waiting, 1 expired, 2 no change, 3 scanned, 4 cancelled,
// -1 verification failed; status true once the user confirmed on the phone.
struct QRCodeState {
  bool status = false;
  bool isCertify = false;
  std::wstring mes;
  int32_t type = 0;
  std::wstring realname;
  std::string photourl;
  std::wstring headPicPath;  // filled by the login controller
  std::wstring uid;
};

struct LoginUserRecord {
  int32_t userId = 0;  // puid on QR and IM answers, uid on password-login answers
  int32_t ok = 0;
  std::wstring message;
  std::wstring name;
  std::array<std::wstring, 5> extraTexts;  // left empty here, filled by other layers
  std::string imUserName;
  std::string imPassword;
};

struct VerifyRequest {
  bool needVerify = false;
  std::string unlockFormPath;  // address the code is submitted to
  std::string codeParamName;
  std::string picturePath;  // address of the code picture
};

}  // namespace net
