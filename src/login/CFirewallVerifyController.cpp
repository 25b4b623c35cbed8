#include "login/CFirewallVerifyController.h"

#include "common/Paths.h"

namespace login {

CFirewallVerifyController::~CFirewallVerifyController() {
  if (fetch_.joinable()) fetch_.join();
  if (submit_.joinable()) submit_.join();
}

std::wstring CFirewallVerifyController::PicturePath() {
  // In this account's folder: the program folder is read-only for a candidate.
  const std::wstring folder = common::GetCommonAppDataDir() + L"Temp/";
  common::MakePrivateDirs(folder);
  return folder + L"verify.png";
}

void CFirewallVerifyController::FetchVerifyImage(int key, int userId, const std::string& pictureUrl) {
  if (fetch_.joinable()) fetch_.join();
  fetch_ = std::thread([this, key, userId, pictureUrl] {
    std::wstring path = PicturePath();
    common::MakeDirs(path);
    std::wstring error;
    if (api_.GetVerifyPic(userId, pictureUrl, path, error) && common::FileExists(path)) {
      if (delegate_) delegate_->OnVerifyImage(key, path);
    }
  });
}

void CFirewallVerifyController::SubmitVerifyCode(int key, int userId, const std::string& verifyUrl,
                                                 const std::string& codeParamName, const std::wstring& code) {
  if (submit_.joinable()) submit_.join();
  submit_ = std::thread([this, key, userId, verifyUrl, codeParamName, code] {
    net::StatusResult result;
    std::wstring error;
    bool called = api_.VerifyDispose(userId, verifyUrl, codeParamName, code, result, error);
    bool passed = called && result.ok;
    if (delegate_) delegate_->OnVerifyResult(key, passed, passed ? std::wstring() : called ? result.message : error);
  });
}

}  // namespace login
