#pragma once
// What a verification window is opened with: the key the requester chose and the three addresses
// of the server answer that demanded the verification. Plain record, copied into the window.
#include <string>

namespace login {

struct VerifyWindowRequest {
  int key = 0;
  std::string verifyUrl;      // the code is submitted here
  std::string codeParamName;  // query parameter that carries the code
  std::string pictureUrl;     // the code picture
};

// Payload of the verification window's result message (1568).
struct VerifyResultRecord {
  bool passed = false;
  std::wstring message;  // the service's text when not passed
};

}  // namespace login
