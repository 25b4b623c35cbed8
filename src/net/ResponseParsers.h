#pragma once
// Turns each kind of server answer (JSON, UTF-8) into its record. Every parser resets its outs
// first, so a failed parse never leaves values of an earlier answer behind, and never throws.
// Stateless; any thread.
#include <string>

#include "net/Records.h"

namespace net {

// "qrenc", "qrid", "content". True only when parsed and "status" is true; a false status puts
// the server's "mes" into result.message.
bool ParseQRCodeDetail(const std::string& json, QRCodeInfo& info, StatusResult& result, std::wstring& error);
// True whenever the answer parsed, whatever its status.
bool ParseQRCodeState(const std::string& json, QRCodeState& state, std::wstring& error);
// Password-login answer: true only when "result" is true.
bool ParseLoginResult(const std::string& json, LoginUserRecord& user, std::wstring& error);
// SSO account answer ("result" 1, "msg" object). True when parsed; a result other than 1 goes to
// result.message with error empty.
bool ParseIMAccount(const std::string& json, LoginUserRecord& user, StatusResult& result, std::wstring& error);
// True when parsed; request.needVerify when the answer carries "error".
bool ParseVerifyRequest(const std::string& json, VerifyRequest& request, std::wstring& error);
// True when "success" or "error" was found.
bool ParseVerifyResult(const std::string& json, StatusResult& result, std::wstring& error);
bool ParseCloudToken(const std::string& json, std::string& token, std::wstring& error);
bool ParseObjectId(const std::string& json, std::string& objectId, std::wstring& error);
bool ParseLoginUrl(const std::string& json, std::wstring& loginUrl, std::wstring& error);

}  // namespace net
