#pragma once
// The two server calls of one verification window: fetch the code picture and submit the code,
// each on a thread of its own. A new request of a kind first waits for the previous one to end,
// so fetches (and submissions) of one key run in sequence; destruction waits for both.
//
// Threads: the operations and the destructor run on the GUI thread (the coordinator); the
// delegate is called on the worker threads. The picture is written to <exe>/Temp/verify.png.
#include <string>
#include <thread>

#include "login/CFirewallVerifyControllerDelegate.h"
#include "net/ServicesApi.h"

namespace login {

class CFirewallVerifyController {
 public:
  explicit CFirewallVerifyController(net::CServicesApi& api, CFirewallVerifyControllerDelegate* delegate = nullptr)
      : api_(api), delegate_(delegate) {}
  ~CFirewallVerifyController();
  CFirewallVerifyController(const CFirewallVerifyController&) = delete;
  CFirewallVerifyController& operator=(const CFirewallVerifyController&) = delete;

  void SetDelegate(CFirewallVerifyControllerDelegate* delegate) { delegate_ = delegate; }

  void FetchVerifyImage(int key, int userId, const std::string& pictureUrl);
  void SubmitVerifyCode(int key, int userId, const std::string& verifyUrl, const std::string& codeParamName,
                        const std::wstring& code);

  // The verification picture: GetCommonAppDataDir() + "Temp/verify.png" (the folder made, private).
  static std::wstring PicturePath();

 private:
  net::CServicesApi& api_;
  CFirewallVerifyControllerDelegate* delegate_;
  std::thread fetch_;
  std::thread submit_;
};

}  // namespace login
