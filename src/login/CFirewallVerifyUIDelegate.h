#pragma once
// What the verification window asks of its owner, implemented by the coordinator. GUI thread,
// under the verification windows' shared delegate lock.
#include <string>

namespace login {

class CFirewallVerifyUIDelegate {
 public:
  // Slot 0: fetch the code picture of the key.
  virtual void OnFetchVerifyImage(int key, const std::string& pictureUrl) = 0;
  // Slot 1: submit the typed code.
  virtual void OnSubmitVerifyCode(int key, const std::string& verifyUrl, const std::string& codeParamName,
                                  const std::wstring& code) = 0;
  // Slot 2: the window closes; passed tells whether the code was accepted.
  virtual void OnVerifyClosed(int key, bool passed) = 0;

 protected:
  ~CFirewallVerifyUIDelegate() = default;
};

}  // namespace login
