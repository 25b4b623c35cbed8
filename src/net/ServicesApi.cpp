#include "net/ServicesApi.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>

#include "common/DebugSwitches.h"
#include "common/Log.h"
#include "common/Md5.h"
#include "common/Paths.h"
#include "common/ServerAddress.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "common/Version.h"
#include "net/LoginCookies.h"
#include "net/PictureHeader.h"
#include "net/ResponseParsers.h"

namespace net {
namespace {

constexpr const wchar_t* kLogFile = L"exam_services.txt";
constexpr const char* kDefaultEncKey = "Rk7dQw2Zp9LmX4vT8bNc";

using common::FormatNarrow;

std::string A(const std::wstring& text) { return common::WideToAnsi(text); }
std::string Fn(const char* method) { return std::string("CServicesApi::") + method; }

// A failure always carries a text: an answer that says "failed" without saying why gets this one.
constexpr const wchar_t* kUnusableAnswer = L"服务器返回数据异常";
bool Fail(std::wstring& error) {
  if (error.empty()) error = kUnusableAnswer;
  return false;
}

void LogErr(const char* method, const std::wstring& err) {
  common::WriteLog(kLogFile, FormatNarrow("fun:[%s],err:[%s]\r\n", Fn(method).c_str(), A(err).c_str()));
}
void LogErrUid(const char* method, int uid, const std::wstring& err) {
  common::WriteLog(kLogFile, FormatNarrow("fun:[%s],uid:[%d],err:[%s]\r\n", Fn(method).c_str(), uid, A(err).c_str()));
}

std::string Enc(const std::string& utf8) { return common::UrlEncode(utf8); }

// Base address without a trailing "/", so the fixed paths join cleanly.
std::string Base(const wchar_t* key, const char* fallback) {
  std::string value = common::Settings::Instance().GetUtf8(L"services", key, fallback);
  while (!value.empty() && value.back() == '/') value.pop_back();
  return value;
}

CCurlInterface& Transport() { return CCurlInterface::Instance(); }

// One endpoint's exchange with its server: the transfer, then the checks of its answer, each
// failure written as one line of the endpoint's (with its user id when it has one) and turned into
// the endpoint's error text.
class Call {
 public:
  Call(const char* method, std::string url, std::wstring& error, std::optional<int> uid = std::nullopt)
      : method_(method), url_(std::move(url)), error_(error), uid_(uid) {}

  // send(url, answer, transportError) is the transfer. When it fails: the line with the address
  // and the transport's text, and the error is accessText (when given) or the transport's text.
  template <class Send>
  bool Sent(Send&& send, const wchar_t* accessText = nullptr) {
    std::string transportError;
    if (send(url_, answer_, transportError)) return true;
    error_ = accessText ? std::wstring(accessText) : common::AnsiToWide(transportError);
    LogAddress(transportError);
    return false;
  }

  const std::string& Answer() const { return answer_; }

  // The answer on the debugger output, without password values; a huge answer only in part. Only
  // with the diagnostic echo switched on: answers carry cloud tokens and personal data, and the
  // debugger output of this platform is stderr, which terminals and journals keep.
  void Echo() const {
    if (!common::g_debugOutputEcho.load()) return;
    common::DebugEcho(common::Utf8ToAnsi(answer_.size() > 4096 ? answer_.substr(0, 4096) : answer_) + "\n");
  }

  // The line with the address and err (a failure after the transfer).
  void LogAddress(const std::string& err) const {
    const std::string uid = uid_ ? FormatNarrow("uid:[%d],", *uid_) : std::string();
    common::WriteLog(kLogFile, FormatNarrow("fun:[%s],%surl:[%s],err:[%s]\r\n", Fn(method_).c_str(), uid.c_str(),
                                            LoggedUrl(url_).c_str(), err.c_str()));
  }

  // The line with the address, the answer (cut when long) and why, after prefix.
  void LogAnswer(const std::wstring& why, const char* prefix = "") const {
    const std::string uid = uid_ ? FormatNarrow("uid:[%d],", *uid_) : std::string();
    common::WriteLog(
        kLogFile, std::string(prefix) + FormatNarrow("fun:[%s],%surl:[%s],json:[%s],err:[%s]\r\n", Fn(method_).c_str(),
                                                     uid.c_str(), LoggedUrl(url_).c_str(),
                                                     LoggedAnswer(answer_).c_str(), A(why).c_str()));
  }

  // The answer cannot be used: its line with why, then the error is shown (when given), else the
  // one set so far or the unusable-answer text. Always false.
  bool Reject(const std::wstring& why, const wchar_t* shown = nullptr, const char* prefix = "") {
    LogAnswer(why, prefix);
    if (!shown) return Fail(error_);
    error_ = shown;
    return false;
  }

 private:
  const char* method_;
  std::string url_;
  std::wstring& error_;
  std::optional<int> uid_;
  std::string answer_;
};

bool WriteFileBytes(const std::wstring& path, const char* mode, const char* data, size_t length) {
  FILE* f = std::fopen(common::NativePath(path).c_str(), mode);
  if (!f) return false;
  bool ok = std::fwrite(data, 1, length, f) == length;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

CServicesApi& CServicesApi::Instance() {
  static CServicesApi instance;
  return instance;
}

CServicesApi::CServicesApi()
    : programDir_(common::GetExeDir()),
      formHeader_("Content-Type: application/x-www-form-urlencoded"),
      userAgent_(common::BuildUserAgent()),
      qrServer_(Base(L"qr_server", "http://127.0.0.1:17001")),
      ssoServer_(Base(L"sso_server", "http://127.0.0.1:17001")),
      loginApiHttp_(Base(L"login_api_http", "http://127.0.0.1:17001")),
      loginApiHttps_(Base(L"login_api_https", "https://127.0.0.1:17002")),
      cloudServer_(Base(L"cloud_server", "https://127.0.0.1:17002")),
      examSite_(Base(L"exam_site", "http://127.0.0.1:17001")),
      encKey_(common::Settings::Instance().GetUtf8(L"services", L"enc_key", kDefaultEncKey)) {}

bool CServicesApi::GetQRCodeDetail(const std::wstring& prompt, const std::string& clientId, QRCodeInfo& info,
                                   StatusResult& result, std::wstring& error) {
  const char* fn = "GetQRCodeDetail";
  info = QRCodeInfo();
  result = StatusResult();
  error.clear();
  if (prompt.empty() || clientId.empty()) {
    error = L"提示信息或唯一ID为空";
    LogErr(fn, error);
    return false;
  }
  Call call(fn,
            qrServer_ + "/api/qrlogincontent?mobiletip=" + Enc(common::WideToUtf8(prompt)) + "&clientid=" + clientId,
            error);
  if (!call.Sent([&](const std::string& url, std::string& answer, std::string& transportError) {
        return Transport().CurlGetRequestForQR(url, formHeader_, userAgent_, answer, transportError, kCookieNone,
                                               kCookieNone, false, nullptr);
      }))
    return false;
  bool ok = ParseQRCodeDetail(call.Answer(), info, result, error);
  call.LogAnswer(error.empty() ? result.message : error);
  if (!ok) {
    if (error.empty()) error = result.message;
    return Fail(error);
  }
  return true;
}

bool CServicesApi::QRCodeStatusListen(const std::string& qrid, const std::string& enc, const std::string& clientId,
                                      QRCodeState& state, std::wstring& error) {
  const char* fn = "QRCodeStatusListen";
  state = QRCodeState();
  error.clear();
  if (qrid.empty() || enc.empty() || clientId.empty()) {
    error = L"二维码id或enc或clientid为空";
    LogErr(fn, error);
    return false;
  }
  Call call(fn, qrServer_ + "/api/qrloginmonitor?qrid=" + qrid + "&enc=" + enc + "&clientid=" + clientId, error);
  if (!call.Sent([&](const std::string& url, std::string& answer, std::string& transportError) {
        return Transport().CurlGetRequestForQR(url, formHeader_, userAgent_, answer, transportError, kCookieNone,
                                               kCookieQR, false, nullptr);
      }))
    return false;
  if (!ParseQRCodeState(call.Answer(), state, error)) return call.Reject(error);
  return true;
}

bool CServicesApi::AccountRequest(const char* fn, CookieFileSlot readFrom, bool useCookieList, bool replaceCookies,
                                  LoginUserRecord& user, StatusResult& result, std::wstring& error) {
  user = LoginUserRecord();
  result = StatusResult();
  error.clear();
  Call call(fn, ssoServer_ + "/apis/login/userLogin4Uname.do", error);
  ResponseHeaders headers;
  if (!call.Sent([&](const std::string& url, std::string& answer, std::string& transportError) {
        if (!useCookieList)
          return Transport().CurlGetRequestForQR(url, formHeader_, userAgent_, answer, transportError, readFrom,
                                                 kCookieMain, true, &headers);
        std::string cookie;
        BuildCookieHeader(cookie);
        return Transport().CurlGetRequest(url, formHeader_, userAgent_, answer, transportError, cookie, true, false,
                                          nullptr);
      }))
    return false;
  if (!ParseIMAccount(call.Answer(), user, result, error)) return call.Reject(error);
  if (!result.ok) {
    error = result.message;
    return call.Reject(error);
  }
  if (replaceCookies) ReplaceLoginCookies(headers);
  return true;
}

bool CServicesApi::GetLoginUserInfo(LoginUserRecord& user, StatusResult& result, std::wstring& error) {
  return AccountRequest("GetLoginUserInfo", kCookieQR, false, true, user, result, error);
}

bool CServicesApi::GetLoginUserInfoForEasemob(LoginUserRecord& user, StatusResult& result, std::wstring& error) {
  return AccountRequest("GetLoginUserInfoForEasemob", kCookieMain, false, false, user, result, error);
}

bool CServicesApi::GetLoginUserInfoForEasemob2(LoginUserRecord& user, StatusResult& result, std::wstring& error) {
  return AccountRequest("GetLoginUserInfoForEasemob2", kCookieNone, true, false, user, result, error);
}

bool CServicesApi::HeadPicDownloadEx(const std::string& picUrl, const std::wstring& localPath, std::wstring& error) {
  const char* fn = "HeadPicDownloadEx";
  error.clear();
  if (picUrl.empty()) {
    error = L"head pic url is empty";
    LogErr(fn, error);
    return false;
  }
  if (localPath.empty()) {
    error = L"local file is empty";
    LogErr(fn, error);
    return false;
  }
  Call call(fn, picUrl, error);
  if (!call.Sent([&](const std::string& url, std::string& answer, std::string& transportError) {
        return Transport().CurlGetRequestForQR(url, formHeader_, userAgent_, answer, transportError, kCookieQR,
                                               kCookieNone, true, nullptr);
      }))
    return false;
  const std::string& response = call.Answer();
  common::MakeDirs(localPath);
  if (common::FileExists(localPath) && std::remove(common::NativePath(localPath).c_str()) != 0) {
    error = localPath + L",删除此文件失败！";
    LogErr(fn, error);
  }
  if (!WriteFileBytes(localPath, "wb+", response.data(), response.size())) {
    error = L"文件打开失败";
    LogErr(fn, error);
    return false;
  }
  return true;
}

bool CServicesApi::AccountLogin(const std::wstring& name, const std::wstring& password, const std::wstring& schoolId,
                                bool thirdLogin, LoginUserRecord& user, VerifyRequest& verify, std::wstring& error) {
  return LoginDispatch(common::WideToUtf8(name), common::WideToUtf8(password), "", common::WideToUtf8(schoolId),
                       thirdLogin, false, user, verify, error);
}

bool CServicesApi::CodeLogin(const std::wstring& name, const std::wstring& password, const std::wstring& code,
                             const std::wstring& schoolId, bool thirdLogin, LoginUserRecord& user,
                             VerifyRequest& verify, std::wstring& error) {
  return LoginDispatch(common::WideToUtf8(name), common::WideToUtf8(password), common::WideToUtf8(code),
                       common::WideToUtf8(schoolId), thirdLogin, false, user, verify, error);
}

bool CServicesApi::PhoneLogin(const std::wstring& phone, const std::wstring& password, bool thirdLogin,
                              LoginUserRecord& user, VerifyRequest& verify, std::wstring& error) {
  return LoginDispatch(common::WideToUtf8(phone), common::WideToUtf8(password), "", "", thirdLogin, true, user, verify,
                       error);
}

bool CServicesApi::LoginDispatch(const std::string& name, const std::string& password, const std::string& code,
                                 const std::string& schoolId, bool thirdLogin, bool byPhone, LoginUserRecord& user,
                                 VerifyRequest& verify, std::wstring& error) {
  ResponseHeaders headers;
  bool ok = thirdLogin ? ThirdFidLogin(name, password, code, schoolId, user, verify, headers, error)
                       : OtherLogin(name, password, code, schoolId, byPhone, user, verify, headers, error);
  if (ok && !verify.needVerify) ReplaceLoginCookies(headers);
  return ok;
}

namespace {

// name and password (and the code) encoded; the school id as given.
std::string LoginQuery(const std::string& name, const std::string& password, const std::string& code,
                       const std::string& schoolId, bool third) {
  std::string query = "name=" + Enc(name) + "&pwd=" + Enc(password);
  if (!schoolId.empty() && code.empty()) {
    query += "&schoolid=" + schoolId;
    if (!third) query += "&verify=false";
  } else {
    if (!schoolId.empty()) query += "&schoolid=" + schoolId;
    if (!code.empty()) query += "&vcode=" + Enc(code);
  }
  return query;
}

}  // namespace

bool CServicesApi::OtherLogin(const std::string& name, const std::string& password, const std::string& code,
                              const std::string& schoolId, bool byPhone, LoginUserRecord& user, VerifyRequest& verify,
                              ResponseHeaders& headers, std::wstring& error) {
  const char* fn = "OtherLogin";
  user = LoginUserRecord();
  verify = VerifyRequest();
  error.clear();
  std::wstring address = common::ReadServerAddress(byPhone ? L"LoginByPhoneURL.ini" : L"LoginURL.ini", false);
  if (address.empty()) {
    error = L"信息获取失败,请检查LoginURL.ini或LoginByPhoneURL.ini";
    LogErr(fn, error);
    return false;
  }
  Call call(fn, A(address) + LoginQuery(name, password, code, schoolId, false), error);
  if (!call.Sent(
          [&](const std::string& url, std::string& answer, std::string& transportError) {
            return Transport().CurlGetRequest(url, "", userAgent_, answer, transportError, !code.empty(), true, true,
                                              &headers);
          },
          L"登录时,访问失败"))
    return false;
  call.Echo();
  if (!ParseVerifyRequest(call.Answer(), verify, error))
    return call.Reject(error, L"登录时,异常验证解析失败", "登录时,验证json解析,");
  if (verify.needVerify) return true;
  if (!ParseLoginResult(call.Answer(), user, error)) return call.Reject(error, nullptr, "登录时,json解析失败,");
  return true;
}

bool CServicesApi::ThirdFidLogin(const std::string& name, const std::string& password, const std::string& code,
                                 const std::string& schoolId, LoginUserRecord& user, VerifyRequest& verify,
                                 ResponseHeaders& headers, std::wstring& error) {
  const char* fn = "ThirdFidLogin";
  user = LoginUserRecord();
  verify = VerifyRequest();
  error.clear();
  std::wstring address = common::ReadServerAddress(L"ThirdLoginURL.ini", false);
  if (address.empty()) {
    error = L"信息获取失败,请检查ThirdLoginURL.ini";
    LogErr(fn, error);
    return false;
  }
  Call call(fn, A(address) + LoginQuery(name, password, code, schoolId, true), error);
  if (!call.Sent(
          [&](const std::string& url, std::string& answer, std::string& transportError) {
            return Transport().CurlGetRequest(url, formHeader_, userAgent_, answer, transportError, !code.empty(), true,
                                              false, nullptr);
          },
          L"单位登录时,访问失败"))
    return false;
  call.Echo();
  if (!ParseVerifyRequest(call.Answer(), verify, error))
    return call.Reject(error, L"单位登录时,异常验证解析失败！", "第三方单位登录,验证json解析,");
  if (verify.needVerify) return true;
  if (!ParseLoginResult(call.Answer(), user, error))
    return call.Reject(error, L"单位登录时,用户信息解析失败！", "第三方单位登录,json解析,");
  std::wstring cookieError;
  if (!GetCookieInfo(schoolId, name, &headers, cookieError)) {
    error = L"单位登录时,cooki信息获取失败";
    return false;
  }
  return true;
}

std::string CServicesApi::CookieInfoEnc(const std::string& schoolId, const std::string& name, int year, int month,
                                        int day) const {
  std::string text =
      FormatNarrow("%s%s%d-%02d-%02d%s", schoolId.c_str(), name.c_str(), year, month, day, encKey_.c_str());
  if (text.size() > 1023) text.resize(1023);  // the text is built in a 1024-byte buffer
  return common::Md5Hex(text);
}

bool CServicesApi::GetCookieInfo(const std::string& schoolId, const std::string& name, ResponseHeaders* headers,
                                 std::wstring& error) {
  const char* fn = "GetCookieInfo";
  error.clear();
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::string enc = CookieInfoEnc(schoolId, name, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  Call call(
      fn,
      loginApiHttp_ + "/api/login?schoolid=" + schoolId + "&name=" + Enc(name) + "&enc=" + enc + "&ip=&verify=false",
      error);
  return call.Sent([&](const std::string& url, std::string& answer, std::string& transportError) {
    return Transport().CurlGetRequest(url, formHeader_, userAgent_, answer, transportError, true, true, true, headers);
  });
}

bool CServicesApi::VerifyDispose(int userId, const std::string& formAddress, const std::string& paramName,
                                 const std::wstring& code, StatusResult& result, std::wstring& error) {
  const char* fn = "VerifyDispose";
  result = StatusResult();
  error.clear();
  if (formAddress.empty() || paramName.empty()) {
    error = L"验证码验证url或参数名为空";
    LogErrUid(fn, userId, error);
    return false;
  }
  if (code.empty()) {
    error = L"验证码为空";
    LogErrUid(fn, userId, error);
    return false;
  }
  Call call(fn, formAddress + "?" + paramName + "=" + Enc(common::WideToUtf8(code)), error, userId);
  if (!call.Sent(
          [&](const std::string& url, std::string& answer, std::string& transportError) {
            return Transport().CurlGetRequest(url, formHeader_, userAgent_, answer, transportError, true, true, false,
                                              nullptr);
          },
          L"验证码验证,访问失败"))
    return false;
  std::wstring parseError;
  if (!ParseVerifyResult(call.Answer(), result, parseError))
    return call.Reject(parseError, L"验证码验证,解析失败", "验证码验证,解析失败,");
  if (!result.ok) call.LogAnswer(result.message, "验证码验证,解析结果,");
  return true;
}

bool CServicesApi::SavePicture(const char* fn, const int* userId, const std::string& url, const std::string& header,
                               bool readCookieFile, const std::wstring& localPath, std::wstring& error) {
  // GetVerifyPic logs with its user id, GetYzmInfo (which has none) without.
  Call call(fn, url, error, userId ? std::optional<int>(*userId) : std::nullopt);
  char* data = nullptr;
  size_t length = 0;
  if (!call.Sent([&](const std::string& address, std::string&, std::string& transportError) {
        long status = 0;
        return Transport().GetPicByRequest(address, header, userAgent_, &data, &length, &status, transportError,
                                           readCookieFile, true);
      })) {
    delete[] data;
    return false;
  }
  if (!data) {
    error = L"verify data is NULL";
    call.LogAddress(A(error));
    return false;
  }
  if (length < 1) {
    delete[] data;
    error = L"verify data length 小于0";
    call.LogAddress(A(error));
    return false;
  }
  // Refused before it reaches the disk, where the window's decoder would make room for whatever
  // size its header declares. An earlier picture at the path stays.
  const std::string refusal = PictureRefusal(std::string_view(data, length));
  if (!refusal.empty()) {
    delete[] data;
    error = common::Utf8ToWide("verify picture refused: " + refusal);
    call.LogAddress(A(error));
    return false;
  }
  size_t slash = localPath.find_last_of(L"/\\");
  if (slash != std::wstring::npos) ::mkdir(common::NativePath(localPath.substr(0, slash)).c_str(), 0755);
  bool written = WriteFileBytes(localPath, "wb", data, length);
  delete[] data;
  if (!written) {
    // A picture that never reached the disk cannot be shown: report it instead of success.
    error = L"文件打开失败";
    call.LogAddress(A(error));
    return false;
  }
  return true;
}

bool CServicesApi::GetVerifyPic(int userId, const std::string& picUrl, const std::wstring& localPath,
                                std::wstring& error) {
  const char* fn = "GetVerifyPic";
  error.clear();
  if (picUrl.empty()) {
    error = L"获取验证码图片url为空";
    LogErrUid(fn, userId, error);
    return false;
  }
  if (localPath.empty()) {
    error = L"设置的图片路径为空";
    LogErrUid(fn, userId, error);
    return false;
  }
  return SavePicture(fn, &userId, picUrl, formHeader_, true, localPath, error);
}

bool CServicesApi::GetYzmInfo(const std::wstring& localPath, std::wstring& error) {
  const char* fn = "GetYzmInfo";
  error.clear();
  if (localPath.empty()) {
    error = L"设置的图片路径为空";
    LogErr(fn, error);
    return false;
  }
  return SavePicture(fn, nullptr, loginApiHttps_ + "/num/code", "", false, localPath, error);
}

bool CServicesApi::GetCloudToken(int userId, std::string& token, std::wstring& error) {
  const char* fn = "GetCloudToken";
  token.clear();
  error.clear();
  Call call(fn, cloudServer_ + "/api/token/uservalid", error, userId);
  if (!call.Sent([&](const std::string& url, std::string& answer, std::string& transportError) {
        return Transport().CurlGetRequest(url, formHeader_, userAgent_, answer, transportError, true, false, false,
                                          nullptr);
      }))
    return false;
  call.Echo();
  if (!ParseCloudToken(call.Answer(), token, error)) return call.Reject(error);
  if (token.empty()) return call.Reject(L"cloud token is empty", L"Get cloud token failure!");
  return true;
}

bool CServicesApi::UploadFaceImageInfo(int userId, const std::string& token, const std::string& localPath,
                                       std::string& objectId, std::wstring& error) {
  const char* fn = "UploadFaceImageInfo";
  objectId.clear();
  error.clear();
  Call call(fn, cloudServer_ + "/upload?uploadtype=examkeeper&_token=" + token, error, userId);
  if (!call.Sent([&](const std::string& url, std::string& answer, std::string& transportError) {
        return Transport().UploadFileByCurlPostRequest(url, FormatNarrow("%d", userId), localPath, "", userAgent_,
                                                       answer, transportError, true, false);
      }))
    return false;
  call.Echo();
  if (!ParseObjectId(call.Answer(), objectId, error)) return call.Reject(error);
  if (objectId.empty()) return call.Reject(L"objectId is empty", L"Get objectId failure!");
  return true;
}

bool CServicesApi::GetNewLoginUrl(const std::wstring& fid, std::wstring& loginUrl, std::wstring& error) {
  const char* fn = "GetNewLoginUrl";
  loginUrl.clear();
  error.clear();
  // This endpoint's lines carry the user id -1.
  Call call(fn, examSite_ + "/cflogin/kskhdunit?fid=" + A(fid), error, -1);
  if (!call.Sent([&](const std::string& url, std::string& answer, std::string& transportError) {
        return Transport().CurlGetRequest(url, formHeader_, userAgent_, answer, transportError, false, false, false,
                                          nullptr);
      }))
    return false;
  call.Echo();
  if (!ParseLoginUrl(call.Answer(), loginUrl, error)) return call.Reject(error);
  if (loginUrl.empty()) return call.Reject(L"user login url is empty", L"user login url is empty");
  return true;
}

}  // namespace net
