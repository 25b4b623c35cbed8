#include "net/ServicesApi.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "common/DebugSwitches.h"
#include "common/Log.h"
#include "common/Md5.h"
#include "common/Paths.h"
#include "common/ServerAddress.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "common/Version.h"
#include "net/LoginCookies.h"
#include "net/ResponseParsers.h"

namespace net {
namespace {

constexpr const wchar_t* kLogFile = L"exam_services.txt";
constexpr const char* kDefaultEncKey = "Rk7dQw2Zp9LmX4vT8bNc";

using common::FormatNarrow;

std::string A(const std::wstring& text) { return common::WideToAnsi(text); }
// A URL or an answer as it may be logged: in the log's encoding, without password values.
std::string Logged(const std::string& utf8) { return common::RemovePasswords(common::Utf8ToAnsi(utf8)); }
std::string Fn(const char* method) { return std::string("CServicesApi::") + method; }

// An answer as it may be logged: at most kLoggedAnswerBytes of it (cut at a character boundary),
// then how long it was, so a huge answer cannot flood the log.
constexpr size_t kLoggedAnswerBytes = 4096;
std::string LoggedAnswer(const std::string& utf8) {
  if (utf8.size() <= kLoggedAnswerBytes) return Logged(utf8);
  size_t cut = kLoggedAnswerBytes;
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  return Logged(utf8.substr(0, cut)) + FormatNarrow("...(%zu bytes)", utf8.size());
}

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
void LogUrl(const char* method, const std::string& url, const std::string& err) {
  common::WriteLog(kLogFile, FormatNarrow("fun:[%s],url:[%s],err:[%s]\r\n", Fn(method).c_str(),
                                          Logged(url).c_str(), err.c_str()));
}
void LogUrlUid(const char* method, int uid, const std::string& url, const std::string& err) {
  common::WriteLog(kLogFile, FormatNarrow("fun:[%s],uid:[%d],url:[%s],err:[%s]\r\n", Fn(method).c_str(), uid,
                                          Logged(url).c_str(), err.c_str()));
}
void LogJson(const char* prefix, const char* method, const std::string& url, const std::string& json,
             const std::wstring& err) {
  common::WriteLog(kLogFile, std::string(prefix) +
                                 FormatNarrow("fun:[%s],url:[%s],json:[%s],err:[%s]\r\n", Fn(method).c_str(),
                                              Logged(url).c_str(), LoggedAnswer(json).c_str(), A(err).c_str()));
}
void LogJsonUid(const char* prefix, const char* method, int uid, const std::string& url,
                const std::string& json, const std::wstring& err) {
  common::WriteLog(kLogFile, std::string(prefix) +
                                 FormatNarrow("fun:[%s],uid:[%d],url:[%s],json:[%s],err:[%s]\r\n",
                                              Fn(method).c_str(), uid, Logged(url).c_str(),
                                              LoggedAnswer(json).c_str(), A(err).c_str()));
}

// The answer on the debugger output, without password values; a huge answer only in part. Only
// with the diagnostic echo switched on: answers carry cloud tokens and personal data, and the
// debugger output of this platform is stderr, which terminals and journals keep.
void EchoAnswer(const std::string& json) {
  if (!common::g_debugOutputEcho.load()) return;
  common::DebugEcho(common::Utf8ToAnsi(json.size() > 4096 ? json.substr(0, 4096) : json) + "\n");
}

std::string Enc(const std::string& utf8) { return common::UrlEncode(utf8); }

// Base address without a trailing "/", so the fixed paths join cleanly.
std::string Base(const wchar_t* key, const char* fallback) {
  std::string value = common::Settings::Instance().GetUtf8(L"services", key, fallback);
  while (!value.empty() && value.back() == '/') value.pop_back();
  return value;
}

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
  std::string url = qrServer_ + "/api/qrlogincontent?mobiletip=" + Enc(common::WideToUtf8(prompt)) +
                    "&clientid=" + clientId;
  std::string response, transportError;
  if (!CCurlInterface::Instance().CurlGetRequestForQR(url, formHeader_, userAgent_, response, transportError,
                                                      kCookieNone, kCookieNone, false, nullptr)) {
    error = common::AnsiToWide(transportError);
    LogUrl(fn, url, transportError);
    return false;
  }
  bool ok = ParseQRCodeDetail(response, info, result, error);
  LogJson("", fn, url, response, error.empty() ? result.message : error);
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
  std::string url = qrServer_ + "/api/qrloginmonitor?qrid=" + qrid + "&enc=" + enc + "&clientid=" + clientId;
  std::string response, transportError;
  if (!CCurlInterface::Instance().CurlGetRequestForQR(url, formHeader_, userAgent_, response, transportError,
                                                      kCookieNone, kCookieQR, false, nullptr)) {
    error = common::AnsiToWide(transportError);
    LogUrl(fn, url, transportError);
    return false;
  }
  if (!ParseQRCodeState(response, state, error)) {
    LogJson("", fn, url, response, error);
    return Fail(error);
  }
  return true;
}

bool CServicesApi::AccountRequest(const char* fn, CookieFileSlot readFrom, bool useCookieList,
                                  bool replaceCookies, LoginUserRecord& user, StatusResult& result,
                                  std::wstring& error) {
  user = LoginUserRecord();
  result = StatusResult();
  error.clear();
  std::string url = ssoServer_ + "/apis/login/userLogin4Uname.do";
  std::string response, transportError;
  ResponseHeaders headers;
  bool sent;
  if (useCookieList) {
    std::string cookie;
    BuildCookieHeader(cookie);
    sent = CCurlInterface::Instance().CurlGetRequest(url, formHeader_, userAgent_, response, transportError,
                                                     cookie, true, false, nullptr);
  } else {
    sent = CCurlInterface::Instance().CurlGetRequestForQR(url, formHeader_, userAgent_, response, transportError,
                                                          readFrom, kCookieMain, true, &headers);
  }
  if (!sent) {
    error = common::AnsiToWide(transportError);
    LogUrl(fn, url, transportError);
    return false;
  }
  if (!ParseIMAccount(response, user, result, error)) {
    LogJson("", fn, url, response, error);
    return Fail(error);
  }
  if (!result.ok) {
    error = result.message;
    LogJson("", fn, url, response, error);
    return Fail(error);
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
  std::string response, transportError;
  if (!CCurlInterface::Instance().CurlGetRequestForQR(picUrl, formHeader_, userAgent_, response, transportError,
                                                      kCookieQR, kCookieNone, true, nullptr)) {
    error = common::AnsiToWide(transportError);
    LogUrl(fn, picUrl, transportError);
    return false;
  }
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
  return LoginDispatch(common::WideToUtf8(phone), common::WideToUtf8(password), "", "", thirdLogin, true, user,
                       verify, error);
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
                              const std::string& schoolId, bool byPhone, LoginUserRecord& user,
                              VerifyRequest& verify, ResponseHeaders& headers, std::wstring& error) {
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
  std::string url = A(address) + LoginQuery(name, password, code, schoolId, false);
  std::string response, transportError;
  if (!CCurlInterface::Instance().CurlGetRequest(url, "", userAgent_, response, transportError, !code.empty(),
                                                 true, true, &headers)) {
    error = L"登录时,访问失败";
    LogUrl(fn, url, transportError);
    return false;
  }
  EchoAnswer(response);
  if (!ParseVerifyRequest(response, verify, error)) {
    LogJson("登录时,验证json解析,", fn, url, response, error);
    error = L"登录时,异常验证解析失败";
    return false;
  }
  if (verify.needVerify) return true;
  if (!ParseLoginResult(response, user, error)) {
    LogJson("登录时,json解析失败,", fn, url, response, error);
    return Fail(error);
  }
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
  std::string url = A(address) + LoginQuery(name, password, code, schoolId, true);
  std::string response, transportError;
  if (!CCurlInterface::Instance().CurlGetRequest(url, formHeader_, userAgent_, response, transportError,
                                                 !code.empty(), true, false, nullptr)) {
    error = L"单位登录时,访问失败";
    LogUrl(fn, url, transportError);
    return false;
  }
  EchoAnswer(response);
  if (!ParseVerifyRequest(response, verify, error)) {
    LogJson("第三方单位登录,验证json解析,", fn, url, response, error);
    error = L"单位登录时,异常验证解析失败！";
    return false;
  }
  if (verify.needVerify) return true;
  if (!ParseLoginResult(response, user, error)) {
    LogJson("第三方单位登录,json解析,", fn, url, response, error);
    error = L"单位登录时,用户信息解析失败！";
    return false;
  }
  std::wstring cookieError;
  if (!GetCookieInfo(schoolId, name, &headers, cookieError)) {
    error = L"单位登录时,cooki信息获取失败";
    return false;
  }
  return true;
}

std::string CServicesApi::CookieInfoEnc(const std::string& schoolId, const std::string& name, int year, int month,
                                        int day) const {
  std::string text = FormatNarrow("%s%s%d-%02d-%02d%s", schoolId.c_str(), name.c_str(), year, month, day,
                                  encKey_.c_str());
  if (text.size() > 1023) text.resize(1023);  // the text is built in a 1024-byte buffer
  return common::Md5Hex(text);
}

bool CServicesApi::GetCookieInfo(const std::string& schoolId, const std::string& name, ResponseHeaders* headers,
                                 std::wstring& error) {
  const char* fn = "GetCookieInfo";
  error.clear();
  std::time_t now = std::time(nullptr);
  std::tm tm {};
  localtime_r(&now, &tm);
  std::string enc = CookieInfoEnc(schoolId, name, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  std::string url = loginApiHttp_ + "/api/login?schoolid=" + schoolId + "&name=" + Enc(name) + "&enc=" + enc +
                    "&ip=&verify=false";
  std::string response, transportError;
  if (!CCurlInterface::Instance().CurlGetRequest(url, formHeader_, userAgent_, response, transportError, true,
                                                 true, true, headers)) {
    error = common::AnsiToWide(transportError);
    LogUrl(fn, url, transportError);
    return false;
  }
  return true;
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
  std::string url = formAddress + "?" + paramName + "=" + Enc(common::WideToUtf8(code));
  std::string response, transportError;
  if (!CCurlInterface::Instance().CurlGetRequest(url, formHeader_, userAgent_, response, transportError, true,
                                                 true, false, nullptr)) {
    error = L"验证码验证,访问失败";
    LogUrlUid(fn, userId, url, transportError);
    return false;
  }
  std::wstring parseError;
  if (!ParseVerifyResult(response, result, parseError)) {
    LogJsonUid("验证码验证,解析失败,", fn, userId, url, response, parseError);
    error = L"验证码验证,解析失败";
    return false;
  }
  if (!result.ok) LogJsonUid("验证码验证,解析结果,", fn, userId, url, response, result.message);
  return true;
}

bool CServicesApi::SavePicture(const char* fn, const int* userId, const std::string& url, const std::string& header,
                               bool readCookieFile, const std::wstring& localPath, std::wstring& error) {
  // GetVerifyPic logs with its user id, GetYzmInfo (which has none) without.
  auto log = [&](const std::string& err) {
    if (userId)
      LogUrlUid(fn, *userId, url, err);
    else
      LogUrl(fn, url, err);
  };
  char* data = nullptr;
  size_t length = 0;
  long status = 0;
  std::string transportError;
  if (!CCurlInterface::Instance().GetPicByRequest(url, header, userAgent_, &data, &length, &status,
                                                  transportError, readCookieFile, true)) {
    delete[] data;
    error = common::AnsiToWide(transportError);
    log(transportError);
    return false;
  }
  if (!data) {
    error = L"verify data is NULL";
    log(A(error));
    return false;
  }
  if (length < 1) {
    delete[] data;
    error = L"verify data length 小于0";
    log(A(error));
    return false;
  }
  size_t slash = localPath.find_last_of(L"/\\");
  if (slash != std::wstring::npos) ::mkdir(common::NativePath(localPath.substr(0, slash)).c_str(), 0755);
  bool written = WriteFileBytes(localPath, "wb", data, length);
  delete[] data;
  if (!written) {
    // A picture that never reached the disk cannot be shown: report it instead of success.
    error = L"文件打开失败";
    log(A(error));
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
  std::string url = cloudServer_ + "/api/token/uservalid";
  std::string response, transportError;
  if (!CCurlInterface::Instance().CurlGetRequest(url, formHeader_, userAgent_, response, transportError, true,
                                                 false, false, nullptr)) {
    error = common::AnsiToWide(transportError);
    LogUrlUid(fn, userId, url, transportError);
    return false;
  }
  EchoAnswer(response);
  if (!ParseCloudToken(response, token, error)) {
    LogJsonUid("", fn, userId, url, response, error);
    return Fail(error);
  }
  if (token.empty()) {
    LogJsonUid("", fn, userId, url, response, L"cloud token is empty");
    error = L"Get cloud token failure!";
    return false;
  }
  return true;
}

bool CServicesApi::UploadFaceImageInfo(int userId, const std::string& token, const std::string& localPath,
                                       std::string& objectId, std::wstring& error) {
  const char* fn = "UploadFaceImageInfo";
  objectId.clear();
  error.clear();
  std::string url = cloudServer_ + "/upload?uploadtype=examkeeper&_token=" + token;
  std::string response, transportError;
  if (!CCurlInterface::Instance().UploadFileByCurlPostRequest(url, FormatNarrow("%d", userId), localPath, "",
                                                              userAgent_, response, transportError, true,
                                                              false)) {
    error = common::AnsiToWide(transportError);
    LogUrlUid(fn, userId, url, transportError);
    return false;
  }
  EchoAnswer(response);
  if (!ParseObjectId(response, objectId, error)) {
    LogJsonUid("", fn, userId, url, response, error);
    return Fail(error);
  }
  if (objectId.empty()) {
    LogJsonUid("", fn, userId, url, response, L"objectId is empty");
    error = L"Get objectId failure!";
    return false;
  }
  return true;
}

bool CServicesApi::GetNewLoginUrl(const std::wstring& fid, std::wstring& loginUrl, std::wstring& error) {
  const char* fn = "GetNewLoginUrl";
  loginUrl.clear();
  error.clear();
  std::string url = examSite_ + "/cflogin/kskhdunit?fid=" + A(fid);
  std::string response, transportError;
  if (!CCurlInterface::Instance().CurlGetRequest(url, formHeader_, userAgent_, response, transportError, false,
                                                 false, false, nullptr)) {
    error = common::AnsiToWide(transportError);
    LogUrlUid(fn, -1, url, transportError);
    return false;
  }
  EchoAnswer(response);
  if (!ParseLoginUrl(response, loginUrl, error)) {
    LogJsonUid("", fn, -1, url, response, error);
    return Fail(error);
  }
  if (loginUrl.empty()) {
    error = L"user login url is empty";
    LogJsonUid("", fn, -1, url, response, error);
    return false;
  }
  return true;
}

}  // namespace net
