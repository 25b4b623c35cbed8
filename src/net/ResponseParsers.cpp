#include "net/ResponseParsers.h"

#include <cstdlib>

#include "common/JsonMembers.h"
#include "common/Strings.h"
#include "platform/os/Os.h"

namespace net {

using common::HasBool;
using common::HasNumber;
using common::HasObject;
using common::HasString;
using common::NarrowMember;
using common::ParseDocument;
using common::ParseResultCode;
using common::ParseResultMsg;
using common::ParseStatusMes;
using common::WideMember;

namespace {

// A number, or the leading decimal digits of a text (atol); 0 otherwise.
int32_t NumberOrText(const rapidjson::Value& obj, const char* key, int32_t fallback) {
  if (HasNumber(obj, key)) {
    const rapidjson::Value& v = obj[key];
    if (v.IsInt()) return v.GetInt();
    if (v.IsInt64()) return static_cast<int32_t>(v.GetInt64());
    if (v.IsUint64()) return static_cast<int32_t>(v.GetUint64());
    double d = v.GetDouble();
    if (d > -2147483648.0 && d < 2147483648.0) return static_cast<int32_t>(d);
    return 0;
  }
  if (HasString(obj, key)) return static_cast<int32_t>(std::atol(obj[key].GetString()));
  return fallback;
}

// The verification, cloud and exam-site parsers give an empty answer one text.
bool IsEmptyAnswer(const std::string& json, std::wstring& error) {
  if (!json.empty()) return false;
  error = L"Json is empty!";
  return true;
}

// The own checks of the verification parsers.
bool ParseOwn(const std::string& json, rapidjson::Document& doc, std::wstring& error) {
  if (IsEmptyAnswer(json, error)) return false;
  return ParseDocument(json, doc, error);
}

using BaseParser = bool (*)(const std::string&, rapidjson::Document&, bool&, std::wstring&);

// The cloud and exam-site parsers: clears error; an empty answer, a broken one and one the server
// reports as failed are all false, the latter two with the base parser's message in error.
bool ParseSucceeded(const std::string& json, BaseParser base, rapidjson::Document& doc, std::wstring& error) {
  error.clear();
  if (IsEmptyAnswer(json, error)) return false;
  bool ok = false;
  std::wstring message;
  if (!base(json, doc, ok, message) || !ok) {
    error = message;
    return false;
  }
  return true;
}

}  // namespace

bool ParseQRCodeDetail(const std::string& json, QRCodeInfo& info, StatusResult& result, std::wstring& error) {
  info = QRCodeInfo();
  result = StatusResult();
  error.clear();
  if (json.empty()) {
    error = L"json data is empty";
    return false;
  }
  rapidjson::Document doc;
  bool ok = false;
  std::wstring message;
  if (!ParseStatusMes(json, doc, ok, message)) {
    error = message;
    return false;
  }
  result.ok = ok;
  if (!ok) {
    result.message = message;
    return false;
  }
  info.qrenc = NarrowMember(doc, "qrenc");
  info.qrid = NarrowMember(doc, "qrid");
  info.content = NarrowMember(doc, "content");
  return true;
}

bool ParseQRCodeState(const std::string& json, QRCodeState& state, std::wstring& error) {
  state = QRCodeState();
  error.clear();
  if (json.empty()) {
    error = L"json data is empty";
    return false;
  }
  rapidjson::Document doc;
  std::wstring message;
  if (!ParseStatusMes(json, doc, state.status, message)) {
    error = message;
    return false;
  }
  state.mes = message;
  // "type" arrives as text; a number is not accepted and leaves the waiting state.
  if (HasString(doc, "type")) state.type = static_cast<int32_t>(std::atol(doc["type"].GetString()));
  state.realname = WideMember(doc, "realname");
  state.photourl = NarrowMember(doc, "photourl");
  state.uid = WideMember(doc, "uid");
  if (HasBool(doc, "isCertify")) state.isCertify = doc["isCertify"].GetBool();
  return true;
}

bool ParseLoginResult(const std::string& json, LoginUserRecord& user, std::wstring& error) {
  user = LoginUserRecord();
  error.clear();
  if (json.empty()) {
    error = L"User info json is null!\r\n";
    return false;
  }
  rapidjson::Document doc;
  std::wstring parseError;
  if (!ParseDocument(json, doc, parseError)) {
    if (parseError == L"document is null!\r\n") error = L"User info json document is null!\r\n";
    else if (parseError == L"Document, parse failed!\r\n") error = L"User info json parse failed!\r\n";
    else error = parseError;
    return false;
  }
  if (HasBool(doc, "result")) user.ok = doc["result"].GetBool() ? 1 : 0;
  user.message = WideMember(doc, "errorMsg");
  if (!user.ok) {
    error = user.message;
    return false;
  }
  user.userId = NumberOrText(doc, "uid", 0);
  user.name = WideMember(doc, "realname");
  return true;
}

bool ParseIMAccount(const std::string& json, LoginUserRecord& user, StatusResult& result, std::wstring& error) {
  user = LoginUserRecord();
  result = StatusResult();
  error.clear();
  if (json.empty()) {
    error = L"User info json is null!\r\n";
    return false;
  }
  rapidjson::Document doc;
  bool ok = false;
  std::wstring message;
  if (!ParseResultCode(json, doc, ok, message)) {
    error = message == L"document is null!\r\n" ? L"User info json document is null!\r\n"
                                                : L"User info json parse failed!\r\n";
    return false;
  }
  result.ok = ok;
  user.ok = ok ? 1 : 0;
  if (!ok) {
    result.message = message;
    return true;
  }
  if (!HasObject(doc, "msg")) {
    error = L"msg is not exist or not object";
    return false;
  }
  const rapidjson::Value& msg = doc["msg"];
  user.userId = NumberOrText(msg, "puid", user.userId);
  user.name = WideMember(msg, "name");
  if (HasObject(msg, "accountInfo") && HasObject(msg["accountInfo"], "imAccount")) {
    const rapidjson::Value& im = msg["accountInfo"]["imAccount"];
    if (HasNumber(im, "uid")) {
      const rapidjson::Value& v = im["uid"];
      if (v.IsInt64()) user.imUserName = common::FormatNarrow("%d", static_cast<int>(v.GetInt64()));
      else if (v.IsUint64()) user.imUserName = common::FormatNarrow("%d", static_cast<int>(v.GetUint64()));
      else user.imUserName = common::FormatNarrow("%d", NumberOrText(im, "uid", 0));
    } else if (HasString(im, "uid")) {
      user.imUserName = NarrowMember(im, "uid");
    }
    if (HasString(im, "password")) user.imPassword = NarrowMember(im, "password");
  }
  return true;
}

bool ParseVerifyRequest(const std::string& json, VerifyRequest& request, std::wstring& error) {
  request = VerifyRequest();
  error.clear();
  rapidjson::Document doc;
  if (!ParseOwn(json, doc, error)) return false;
  if (HasString(doc, "error")) {
    os::DebugOutput(NarrowMember(doc, "error") + "\n");
    request.unlockFormPath = NarrowMember(doc, "unlock_form_path");
    request.codeParamName = NarrowMember(doc, "unlock_form_ucodename");
    request.picturePath = NarrowMember(doc, "verify_png_path");
    request.needVerify = true;
  }
  return true;
}

bool ParseVerifyResult(const std::string& json, StatusResult& result, std::wstring& error) {
  result = StatusResult();
  error.clear();
  rapidjson::Document doc;
  if (!ParseOwn(json, doc, error)) return false;
  if (HasBool(doc, "success")) {
    result.ok = doc["success"].GetBool();
    if (!result.ok) result.message = L"验证错误";
    return true;
  }
  if (HasString(doc, "error")) {
    result.ok = false;
    result.message = WideMember(doc, "error");
    return true;
  }
  error = L"没有找到 success or error";
  return false;
}

namespace {

bool ParseResultMember(const std::string& json, const char* key, std::string& value, std::wstring& error) {
  value.clear();
  rapidjson::Document doc;
  if (!ParseSucceeded(json, ParseResultMsg, doc, error)) return false;
  value = NarrowMember(doc, key);
  return true;
}

}  // namespace

bool ParseCloudToken(const std::string& json, std::string& token, std::wstring& error) {
  return ParseResultMember(json, "_token", token, error);
}

bool ParseObjectId(const std::string& json, std::string& objectId, std::wstring& error) {
  return ParseResultMember(json, "objectId", objectId, error);
}

bool ParseLoginUrl(const std::string& json, std::wstring& loginUrl, std::wstring& error) {
  loginUrl.clear();
  rapidjson::Document doc;
  if (!ParseSucceeded(json, ParseStatusMes, doc, error)) return false;
  loginUrl = WideMember(doc, "msg");
  return true;
}

}  // namespace net
