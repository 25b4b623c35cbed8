#pragma once
// Every remote operation of the client as one blocking method: check the arguments, build the URL,
// call the transport with a fixed header, user agent and cookie-file choice, parse the answer, and
// report failures through an error text and exam_services.txt. Any worker thread; the instance is
// read-only after construction.
//
// Settings ([services]): qr_server, sso_server, login_api_http, login_api_https, cloud_server,
// exam_site (scheme, host and port each) and enc_key (the key the unit-login server shares).
// Values the candidate types (name, phone, password, code) are always URL-encoded in a URL.
#include <string>

#include "net/CurlInterface.h"
#include "net/Records.h"

namespace net {

class CServicesApi {
 public:
  static CServicesApi& Instance();

  bool GetQRCodeDetail(const std::wstring& prompt, const std::string& clientId, QRCodeInfo& info, StatusResult& result,
                       std::wstring& error);
  bool QRCodeStatusListen(const std::string& qrid, const std::string& enc, const std::string& clientId,
                          QRCodeState& state, std::wstring& error);
  // Account of a confirmed QR login (QR cookie file in, main cookie file out); on success the
  // login cookie list is replaced by the answer's cookies.
  bool GetLoginUserInfo(LoginUserRecord& user, StatusResult& result, std::wstring& error);
  // The same account request with the main cookie file; the cookie list is left alone.
  bool GetLoginUserInfoForEasemob(LoginUserRecord& user, StatusResult& result, std::wstring& error);
  // The same with the login cookie list sent as the Cookie header.
  bool GetLoginUserInfoForEasemob2(LoginUserRecord& user, StatusResult& result, std::wstring& error);
  bool HeadPicDownloadEx(const std::string& picUrl, const std::wstring& localPath, std::wstring& error);

  bool AccountLogin(const std::wstring& name, const std::wstring& password, const std::wstring& schoolId,
                    bool thirdLogin, LoginUserRecord& user, VerifyRequest& verify, std::wstring& error);
  bool CodeLogin(const std::wstring& name, const std::wstring& password, const std::wstring& code,
                 const std::wstring& schoolId, bool thirdLogin, LoginUserRecord& user, VerifyRequest& verify,
                 std::wstring& error);
  bool PhoneLogin(const std::wstring& phone, const std::wstring& password, bool thirdLogin, LoginUserRecord& user,
                  VerifyRequest& verify, std::wstring& error);
  // Arguments UTF-8. True when the login finished; verify.needVerify when the server demands a
  // code first (no user data, cookie list untouched).
  bool LoginDispatch(const std::string& name, const std::string& password, const std::string& code,
                     const std::string& schoolId, bool thirdLogin, bool byPhone, LoginUserRecord& user,
                     VerifyRequest& verify, std::wstring& error);

  // Cookies of a unit login (school id and name UTF-8); the answer's headers go to headers.
  bool GetCookieInfo(const std::string& schoolId, const std::string& name, ResponseHeaders* headers,
                     std::wstring& error);
  // The enc value of GetCookieInfo for the given local date.
  std::string CookieInfoEnc(const std::string& schoolId, const std::string& name, int year, int month, int day) const;

  bool VerifyDispose(int userId, const std::string& formAddress, const std::string& paramName, const std::wstring& code,
                     StatusResult& result, std::wstring& error);
  bool GetVerifyPic(int userId, const std::string& picUrl, const std::wstring& localPath, std::wstring& error);
  bool GetYzmInfo(const std::wstring& localPath, std::wstring& error);
  bool GetCloudToken(int userId, std::string& token, std::wstring& error);
  bool UploadFaceImageInfo(int userId, const std::string& token, const std::string& localPath, std::string& objectId,
                           std::wstring& error);
  bool GetNewLoginUrl(const std::wstring& fid, std::wstring& loginUrl, std::wstring& error);

  const std::wstring& ProgramDir() const { return programDir_; }

 private:
  CServicesApi();
  bool OtherLogin(const std::string& name, const std::string& password, const std::string& code,
                  const std::string& schoolId, bool byPhone, LoginUserRecord& user, VerifyRequest& verify,
                  ResponseHeaders& headers, std::wstring& error);
  bool ThirdFidLogin(const std::string& name, const std::string& password, const std::string& code,
                     const std::string& schoolId, LoginUserRecord& user, VerifyRequest& verify,
                     ResponseHeaders& headers, std::wstring& error);
  bool AccountRequest(const char* function, CookieFileSlot readFrom, bool useCookieList, bool replaceCookies,
                      LoginUserRecord& user, StatusResult& result, std::wstring& error);
  bool SavePicture(const char* function, const int* userId, const std::string& url, const std::string& header,
                   bool readCookieFile, const std::wstring& localPath, std::wstring& error);

  std::wstring programDir_;
  std::string formHeader_;
  std::string userAgent_;
  std::string qrServer_, ssoServer_, loginApiHttp_, loginApiHttps_, cloudServer_, examSite_;
  std::string encKey_;
};

}  // namespace net
