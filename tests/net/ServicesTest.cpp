/*
 * Drives the CServicesApi singleton over HTTP against the shared simulator and checks both ends:
 * the values and texts handed to the caller, and the requests the simulator recorded as events.
 * Faults set on a path make its answer fail in a chosen way, and several tests then read the log
 * files for what was or was not written. The fixture clears faults and events, but the cookie
 * list, the simulator's options and the logs are shared by the whole binary. A test that relies on
 * login state therefore logs in or clears the cookies itself.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "NetTestEnv.h"
#include "common/Log.h"
#include "common/Strings.h"
#include "common/Version.h"
#include "net/LoginCookies.h"
#include "net/ServicesApi.h"
#include "support/SimCloudStore.h"

namespace net {
namespace {

using nettest::Env;

class Services : public nettest::SimTest {
 protected:
  // The base class asserts that the simulator runs, but a fatal failure there only leaves the
  // base's SetUp, so it has to be checked again before sim() is used. The two options are set here
  // because clearing faults and events is a separate matter from options, and some tests end with
  // login.verify_demand still at "1".
  void SetUp() override {
    nettest::SimTest::SetUp();
    if (HasFatalFailure()) return;
    sim().Configure("login.verify_demand", "");
    sim().Configure("cloud.empty_token", "");
  }
  CServicesApi& api() { return CServicesApi::Instance(); }

  // AccountLogin also returns true when the server demands a verification, so needVerify has to be
  // checked as well before the user counts as logged in.
  bool Login(const std::wstring& name, const std::wstring& pwd, const std::wstring& school = L"") {
    LoginUserRecord user;
    VerifyRequest verify;
    std::wstring error;
    return api().AccountLogin(name, pwd, school, false, user, verify, error) && !verify.needVerify;
  }
};

// The size check comes first because the subtraction is unsigned: with a tail longer than the
// string it would wrap around and compare() would throw.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(Services, LoginQueryEndings) {
  LoginUserRecord user;
  VerifyRequest verify;
  std::wstring error;
  ASSERT_TRUE(api().AccountLogin(L"student1", L"Passw0rd!", L"1001", false, user, verify, error)) << error;
  EXPECT_EQ(user.userId, 10001);
  EXPECT_EQ(user.name, L"张三");

  // The picture has to be fetched before the code login, since LastCode() gives the code belonging
  // to the picture the simulator served last.
  ASSERT_TRUE(api().GetYzmInfo(Env().dir.wpath() + L"Temp/verify.png", error)) << error;
  std::string code = sim().LastCode();
  ASSERT_TRUE(api().CodeLogin(L"student1", L"Passw0rd!", common::Utf8ToWide(code), L"1001", false, user, verify, error))
      << error;
  ASSERT_TRUE(api().CodeLogin(L"student1", L"Passw0rd!", L"0000x", L"", false, user, verify, error) == false);
  EXPECT_EQ(error, L"验证码错误");

  // Three events, because the login with the wrong code also reached the server; its refusal is
  // the server's answer and not a local check.
  auto events = sim().Events("/login/account");
  ASSERT_EQ(events.size(), 3u);
  // The plain login ends in verify=false, while a code login sends vcode in its place. The third
  // login named no school, and its query goes from pwd straight to vcode. The "!" of the password
  // travels as %21.
  EXPECT_EQ(events[0].query, "name=student1&pwd=Passw0rd%21&schoolid=1001&verify=false");
  EXPECT_TRUE(EndsWith(events[1].query, "&schoolid=1001&vcode=" + code)) << events[1].query;
  EXPECT_EQ(events[1].query.find("verify"), std::string::npos);
  EXPECT_EQ(events[1].notes["vcode_ok"], "1");
  EXPECT_TRUE(EndsWith(events[2].query, "&pwd=Passw0rd%21&vcode=0000x")) << events[2].query;
  EXPECT_EQ(events[0].headers.count("Content-Type"), 0u);  // the account login sends no form header

  ASSERT_TRUE(api().PhoneLogin(L"13800000001", L"Passw0rd!", false, user, verify, error)) << error;
  auto phone = sim().Events("/login/phone");
  ASSERT_EQ(phone.size(), 1u);
  // The phone login uses the same name and pwd parameters but sends neither schoolid nor verify.
  EXPECT_EQ(phone[0].query, "name=13800000001&pwd=Passw0rd%21");
}

TEST_F(Services, UnitLoginEncodesTheNameAndSendsAMatchingEnc) {
  LoginUserRecord user;
  VerifyRequest verify;
  std::wstring error;
  // A unit login takes two requests: /login/unit checks the user, then /api/login delivers the
  // cookies. The second carries no password but an enc value that the server recomputes.
  ASSERT_TRUE(api().AccountLogin(L"li si", L"p@ss w&rd", L"1001", true, user, verify, error)) << error;
  EXPECT_EQ(user.userId, 10002);
  auto unit = sim().Events("/login/unit");
  ASSERT_EQ(unit.size(), 1u);
  // A space becomes %20 and not "+", and "&" becomes %26; left as it is, the "&" would end the pwd
  // parameter in the middle of the password.
  EXPECT_EQ(unit[0].query, "name=li%20si&pwd=p%40ss%20w%26rd&schoolid=1001");
  EXPECT_EQ(unit[0].headers["Content-Type"], "application/x-www-form-urlencoded");
  auto cookie = sim().Events("/api/login");
  ASSERT_EQ(cookie.size(), 1u);
  EXPECT_NE(cookie[0].query.find("schoolid=1001&name=li%20si&enc="), std::string::npos) << cookie[0].query;
  EXPECT_TRUE(EndsWith(cookie[0].query, "&ip=&verify=false"));
  // The simulator notes the enc it expects for the request, so the value is compared with an
  // independent calculation and not just with the client's own.
  EXPECT_EQ(cookie[0].params["enc"], cookie[0].notes["enc_expected"]);
  EXPECT_EQ(cookie[0].notes["enc_ok"], "1");
  // The enc depends on the local calendar day. tm counts years from 1900 and months from 0, hence
  // the + 1900 and + 1 to get the calendar values CookieInfoEnc takes.
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  EXPECT_EQ(api().CookieInfoEnc("1001", "li si", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
            cookie[0].params["enc"]);
  // The cookies of the unit login come from the cookie request.
  std::string header;
  BuildCookieHeader(header);
  EXPECT_NE(header.find("SIMSESSION="), std::string::npos) << header;

  // A refused cookie request fails the unit login.
  sim().SetFault("/api/login", {.mode = "status", .status = 403});
  // The user answer is good here and only the cookie step fails, yet the whole login does; the
  // text names the step.
  EXPECT_FALSE(api().AccountLogin(L"li si", L"p@ss w&rd", L"1001", true, user, verify, error));
  EXPECT_EQ(error, L"单位登录时,cooki信息获取失败");
  // With a wrong password the login already fails on the user answer, so the message is about the
  // user information and not about the cookies.
  EXPECT_FALSE(api().AccountLogin(L"li si", L"wrong", L"1001", true, user, verify, error));
  EXPECT_EQ(error, L"单位登录时,用户信息解析失败！");
}

// The address file gets a host and a port section but no path. The installation is shared by the
// tests of this binary, so the saved content is written back right after the call, before anything
// is checked.
TEST_F(Services, AddressFileWithoutPathSendsNothing) {
  std::string file = Env().InstallDir() + "conf_ini/LoginByPhoneURL.ini";
  std::string saved = testsupport::ReadFile(file);
  testsupport::WriteFile(file, "[URL]\r\nHost=" + sim().HttpBase() + "\r\n[PORT]\r\nPort=\r\n");
  LoginUserRecord user;
  VerifyRequest verify;
  std::wstring error;
  bool ok = api().PhoneLogin(L"13800000001", L"Passw0rd!", false, user, verify, error);
  testsupport::WriteFile(file, saved);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, L"信息获取失败,请检查LoginURL.ini或LoginByPhoneURL.ini");
  // Events() without a path covers every endpoint, so this shows that no request went out at all,
  // not just none to the phone login.
  EXPECT_TRUE(sim().Events().empty());
}

TEST_F(Services, VerificationDemandLeavesTheCookieListAlone) {
  ASSERT_TRUE(Login(L"student1", L"Passw0rd!"));
  // The header text built from a snapshot serves as a fingerprint of the cookie list; comparing it
  // later shows whether the demand's answer replaced or emptied the list.
  std::string before = BuildCookieHeader(LoginCookieList::Instance().Snapshot());
  ASSERT_NE(before.find("SIMSESSION="), std::string::npos);

  sim().Configure("login.verify_demand", "1");
  LoginUserRecord user;
  VerifyRequest verify;
  std::wstring error;
  // A demand counts as a successful call: the return is true, needVerify is set and the user id
  // stays 0. Callers have to look at needVerify before they use the user.
  ASSERT_TRUE(api().AccountLogin(L"student1", L"Passw0rd!", L"", false, user, verify, error)) << error;
  EXPECT_TRUE(verify.needVerify);
  EXPECT_EQ(verify.codeParamName, "ucode");
  EXPECT_EQ(user.userId, 0);
  EXPECT_EQ(BuildCookieHeader(LoginCookieList::Instance().Snapshot()), before);

  std::wstring pic = Env().dir.wpath() + L"verify/code.png";
  ASSERT_TRUE(api().GetVerifyPic(7, verify.picturePath, pic, error)) << error;
  // A PNG file starts with the byte 0x89 followed by the letters "PNG", so the three characters
  // from index 1 identify the format.
  EXPECT_EQ(testsupport::ReadFile(common::WideToUtf8(pic)).substr(1, 3), "PNG");
  StatusResult result;
  // A wrong code is an answered question, so the call returns true and the verdict is in
  // result.ok. False is kept for calls that got no verdict, such as those with empty arguments
  // below.
  ASSERT_TRUE(api().VerifyDispose(7, verify.unlockFormPath, verify.codeParamName, L"wrong", result, error));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, L"验证错误");
  // A new picture is fetched before the second try, and LastVerifyCode() is read only after it, so
  // that the code sent belongs to the newest picture.
  ASSERT_TRUE(api().GetVerifyPic(7, verify.picturePath, pic, error)) << error;
  ASSERT_TRUE(api().VerifyDispose(7, verify.unlockFormPath, verify.codeParamName,
                                  common::Utf8ToWide(sim().LastVerifyCode()), result, error));
  EXPECT_TRUE(result.ok);
  EXPECT_FALSE(api().VerifyDispose(7, "", "ucode", L"1", result, error));
  EXPECT_EQ(error, L"验证码验证url或参数名为空");
  EXPECT_FALSE(api().VerifyDispose(7, verify.unlockFormPath, "ucode", L"", result, error));
  EXPECT_EQ(error, L"验证码为空");
}

TEST_F(Services, RefusedLoginKeepsCookiesAndGivesServerText) {
  ASSERT_TRUE(Login(L"student1", L"Passw0rd!"));
  std::string before = BuildCookieHeader(LoginCookieList::Instance().Snapshot());
  LoginUserRecord user;
  VerifyRequest verify;
  std::wstring error;
  // Three ways to fail, each with its own text: the server's refusal is passed on word for word, a
  // bad HTTP status and an unreadable body get the client's own messages. After all three the
  // cookies of the earlier login must still be there.
  EXPECT_FALSE(api().AccountLogin(L"student1", L"nope", L"", false, user, verify, error));
  EXPECT_EQ(error, L"用户名或密码错误");
  sim().SetFault("/login/account", {.mode = "status", .status = 502});
  EXPECT_FALSE(api().AccountLogin(L"student1", L"Passw0rd!", L"", false, user, verify, error));
  EXPECT_EQ(error, L"登录时,访问失败");
  sim().SetFault("/login/account", {.mode = "malformed"});
  EXPECT_FALSE(api().AccountLogin(L"student1", L"Passw0rd!", L"", false, user, verify, error));
  EXPECT_EQ(error, L"登录时,异常验证解析失败");
  EXPECT_EQ(BuildCookieHeader(LoginCookieList::Instance().Snapshot()), before);
}

TEST_F(Services, QRLoginFlow) {
  QRCodeInfo info;
  StatusResult status;
  std::wstring error;
  // The qrid and qrenc of this answer identify the code in each later poll, so the rest of the
  // flow depends on it: poll, scan, poll, confirm, poll, and then the account.
  ASSERT_TRUE(api().GetQRCodeDetail(L"LumoPC客户端登录确认", "8821570", info, status, error)) << error;
  ASSERT_FALSE(info.qrid.empty());
  auto content = sim().Events("/api/qrlogincontent");
  ASSERT_EQ(content.size(), 1u);
  EXPECT_EQ(content[0].params["mobiletip"], "LumoPC客户端登录确认");
  // Position 10, the length of "mobiletip=", means that the parameter comes first in the query;
  // the %E5 right after "LumoPC" shows that the Chinese text is sent as percent-encoded UTF-8.
  EXPECT_EQ(content[0].query.find("LumoPC%E5"), 0u + std::string("mobiletip=").size());

  QRCodeState state;
  ASSERT_TRUE(api().QRCodeStatusListen(info.qrid, info.qrenc, "8821570", state, error)) << error;
  EXPECT_EQ(state.type, 2);  // no change while nobody scanned
  ASSERT_TRUE(sim().QrApp("scan", "student1"));
  ASSERT_TRUE(api().QRCodeStatusListen(info.qrid, info.qrenc, "8821570", state, error));
  // Type 3 is reported once the code is scanned; this answer already carries the name and photo
  // address, though the login is not confirmed yet.
  EXPECT_EQ(state.type, 3);
  EXPECT_EQ(state.realname, L"张三");
  std::wstring head = Env().dir.wpath() + L"temp/张三.jpg";
  ASSERT_TRUE(api().HeadPicDownloadEx(state.photourl, head, error)) << error;
  ASSERT_TRUE(api().HeadPicDownloadEx(state.photourl, head, error)) << error;  // replaces the file
  EXPECT_EQ(testsupport::ReadFile(common::WideToUtf8(head)).substr(1, 3), "PNG");

  ASSERT_TRUE(sim().QrApp("confirm"));
  // Only after the confirmation does the poll report status true. The account request below relies
  // on the login that this poll completed.
  ASSERT_TRUE(api().QRCodeStatusListen(info.qrid, info.qrenc, "8821570", state, error));
  EXPECT_TRUE(state.status);

  LoginUserRecord user;
  ASSERT_TRUE(api().GetLoginUserInfo(user, status, error)) << error;
  EXPECT_EQ(user.userId, 10001);
  EXPECT_EQ(user.imUserName, "im10001");
  EXPECT_EQ(user.imPassword, "imSecret1");
  std::string header;
  BuildCookieHeader(header);
  // rfind with position 0 matches only at the start, so SSOTOKEN has to be the first cookie in the
  // header.
  EXPECT_EQ(header.rfind("SSOTOKEN=", 0), 0u) << header;
  ASSERT_TRUE(api().GetLoginUserInfoForEasemob(user, status, error)) << error;

  // The Easemob variant has to work with the same login, without another scan.
  EXPECT_FALSE(api().QRCodeStatusListen("", info.qrenc, "8821570", state, error));
  EXPECT_EQ(error, L"二维码id或enc或clientid为空");
  EXPECT_FALSE(api().GetQRCodeDetail(L"", "8821570", info, status, error));
  EXPECT_EQ(error, L"提示信息或唯一ID为空");
  EXPECT_FALSE(api().HeadPicDownloadEx("", head, error));
  EXPECT_EQ(error, L"head pic url is empty");
}

TEST_F(Services, IMAccountWithTheCookieListNeedsALogin) {
  // The cookie list is a singleton and may hold the login of an earlier test, which would make the
  // first call succeed.
  ClearLoginCookies();
  LoginUserRecord user;
  StatusResult status;
  std::wstring error;
  EXPECT_FALSE(api().GetLoginUserInfoForEasemob2(user, status, error));
  EXPECT_EQ(error, L"用户未登录");
  ASSERT_TRUE(Login(L"student1", L"Passw0rd!"));
  ASSERT_TRUE(api().GetLoginUserInfoForEasemob2(user, status, error)) << error;
  EXPECT_EQ(user.imUserName, "im10001");
  auto events = sim().Events("/apis/login/userLogin4Uname.do");
  // The count of two includes the call that failed, so being logged out is found from the server's
  // answer and not by a look at the local list. The login in between does not use this path.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_NE(events[1].cookie.find("SIMSESSION="), std::string::npos);
}

TEST_F(Services, CloudTokenAndUpload) {
  ASSERT_TRUE(Login(L"student1", L"Passw0rd!"));
  std::string token;
  std::wstring error;
  sim().Configure("cloud.empty_token", "1");
  // An empty token passes ParseCloudToken, so this failure comes from the check GetCloudToken
  // makes afterwards; otherwise an upload would start with no token.
  EXPECT_FALSE(api().GetCloudToken(10001, token, error));
  EXPECT_EQ(error, L"Get cloud token failure!");
  sim().Configure("cloud.empty_token", "");
  ASSERT_TRUE(api().GetCloudToken(10001, token, error)) << error;
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("snap.jpg"), "jpegbytes");
  std::string objectId;
  ASSERT_TRUE(api().UploadFaceImageInfo(10001, token, dir.File("snap.jpg"), objectId, error)) << error;
  // The simulator stores the file as object id, underscore, original name. Reading it back shows
  // that the bytes arrived and that the returned id is the stored one.
  EXPECT_EQ(testsupport::ReadFile(sim().DataDir() + "uploads/" + objectId + "_snap.jpg"), "jpegbytes");
  EXPECT_EQ(sim().Events("/upload").at(0).notes["puid"], "10001");
  // The server's refusal text for a bad token reaches the caller unchanged.
  EXPECT_FALSE(api().UploadFaceImageInfo(10001, "bad", dir.File("snap.jpg"), objectId, error));
  EXPECT_EQ(error, L"token invalid");
  sim().Configure("cloud.empty_object_id", "1");
  EXPECT_FALSE(api().UploadFaceImageInfo(10001, token, dir.File("snap.jpg"), objectId, error));
  // SetUp does not touch this option, so it is set back at once, ahead of the checks; error and
  // objectId still hold what the failed call left.
  sim().Configure("cloud.empty_object_id", "");
  EXPECT_EQ(error, L"Get objectId failure!");
  EXPECT_TRUE(objectId.empty());
}

// The store remembers what it was given and by whom, and refuses the next uploads on request.
TEST_F(Services, CloudStoreKeepsEachUploadAndRefusesOnRequest) {
  ASSERT_TRUE(Login(L"student1", L"Passw0rd!"));
  // The store outlives a test and is not emptied by ClearEvents, so without this call the object
  // counts below would include earlier uploads.
  sim().Post("/sim/cloud/clear", "");
  std::string token, objectId;
  std::wstring error;
  ASSERT_TRUE(api().GetCloudToken(10001, token, error)) << error;
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("1700000000001_collect.jpg"), std::string(1500, 'j'));
  // The value "1" refuses a single upload: the second attempt below succeeds although the option
  // has not been changed in between.
  sim().Configure("cloud.refuse_uploads", "1");
  EXPECT_FALSE(api().UploadFaceImageInfo(10001, token, dir.File("1700000000001_collect.jpg"), objectId, error));
  EXPECT_EQ(error, L"存储服务暂不可用");
  // A refused upload leaves no object behind, though the request itself is recorded as an event.
  EXPECT_TRUE(testsupport::CloudObjects(sim()).empty());
  ASSERT_TRUE(api().UploadFaceImageInfo(10001, token, dir.File("1700000000001_collect.jpg"), objectId, error)) << error;
  sim().Configure("cloud.refuse_uploads", "");

  std::vector<testsupport::SimCloudObject> objects = testsupport::CloudObjects(sim());
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].objectId, objectId);
  EXPECT_EQ(objects[0].filename, "1700000000001_collect.jpg");
  EXPECT_EQ(objects[0].size, 1500u);
  EXPECT_EQ(objects[0].uid, 10001);
  EXPECT_EQ(objects[0].puid, "10001");
  EXPECT_EQ(testsupport::ReadFile(objects[0].path), std::string(1500, 'j'));
  EXPECT_EQ(testsupport::CloudObject(sim(), objectId).size, 1500u);
  // Looking up an unknown id gives an empty record, so callers can test objectId.
  EXPECT_TRUE(testsupport::CloudObject(sim(), "unknown").objectId.empty());

  std::vector<testsupport::SimEvent> events = sim().Events("/upload");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].notes["refused"], "1");
  EXPECT_EQ(events[1].notes["objectId"], objectId);
  EXPECT_EQ(events[1].notes["uid"], "10001");

  sim().Configure("cloud.refuse_uploads", "all");
  // Two attempts are needed to tell "all" from "1", under which the second would be stored. The
  // count of one below is the object from before.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(api().UploadFaceImageInfo(10001, token, dir.File("1700000000001_collect.jpg"), objectId, error));
  }
  sim().Configure("cloud.refuse_uploads", "");
  EXPECT_EQ(testsupport::CloudObjects(sim()).size(), 1u);
}

// The upload's token is a secret like a password: a failed upload logs its address without it,
// in the endpoint log and the transport log alike.
TEST_F(Services, UploadTokenIsNeverLogged) {
  ASSERT_TRUE(Login(L"student1", L"Passw0rd!"));
  std::string token, objectId;
  std::wstring error;
  ASSERT_TRUE(api().GetCloudToken(10001, token, error)) << error;
  // The search for the token proves something only if the token is long enough not to turn up by
  // chance; an empty one would be found in any text.
  ASSERT_GE(token.size(), 8u);
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("snap.jpg"), "jpegbytes");
  // Two failures on different levels: status 500 is a complete answer that the endpoint rejects,
  // while the dropped connection fails in the transport. Together they cover both logs read below.
  sim().SetFault("/upload", {.mode = "status", .status = 500});
  EXPECT_FALSE(api().UploadFaceImageInfo(10001, token, dir.File("snap.jpg"), objectId, error));
  sim().SetFault("/upload", {.mode = "drop"});
  EXPECT_FALSE(api().UploadFaceImageInfo(10001, token, dir.File("snap.jpg"), objectId, error));
  for (const wchar_t* log : {L"exam_services.txt", L"exam_curl.txt"}) {
    std::string text = testsupport::ReadFile(common::WideToUtf8(common::LogFilePath(log)));
    // The address up to "_token=" has to be present, or else the missing token could simply mean
    // that nothing was logged.
    EXPECT_NE(text.find("upload?uploadtype=examkeeper&_token="), std::string::npos) << common::WideToUtf8(log);
    EXPECT_EQ(text.find(token), std::string::npos) << common::WideToUtf8(log);
  }
}

// The enc values are login credentials: the QR answer that carries one is logged, and so are
// failed requests whose addresses carry them; none of them shows the value.
TEST_F(Services, EncValuesAreNeverLogged) {
  QRCodeInfo info;
  StatusResult status;
  QRCodeState state;
  std::wstring error;
  ASSERT_TRUE(api().GetQRCodeDetail(L"tip", "8821570", info, status, error)) << error;
  ASSERT_GE(info.qrenc.size(), 4u);
  // A failure is forced because the address of a failed request is written to the log, and this
  // one carries the enc in its query.
  sim().SetFault("/api/qrloginmonitor", {.mode = "status", .status = 500});
  EXPECT_FALSE(api().QRCodeStatusListen(info.qrid, info.qrenc, "8821570", state, error));
  sim().SetFault("/api/login", {.mode = "drop"});
  ResponseHeaders headers;
  EXPECT_FALSE(api().GetCookieInfo("1001", "li si", &headers, error));
  // The unit enc is calculated inside the API and not handed back, so the test takes it from the
  // request the simulator recorded; a dropped request is recorded too.
  const std::string unitEnc = sim().Events("/api/login").at(0).params["enc"];
  ASSERT_FALSE(unitEnc.empty());
  std::string logs = Env().AllLogs();
  // The parameter's name stays and only its value is removed, which gives "enc=&". This also shows
  // that the line was really written.
  EXPECT_NE(logs.find("qrloginmonitor?qrid=" + info.qrid + "&enc=&"), std::string::npos);
  EXPECT_EQ(logs.find(info.qrenc), std::string::npos);
  EXPECT_EQ(logs.find(unitEnc), std::string::npos);
}

TEST_F(Services, ExamSiteAddressAndBrokenAnswers) {
  std::wstring url, error;
  ASSERT_TRUE(api().GetNewLoginUrl(L"1001", url, error)) << error;
  EXPECT_EQ(url, common::Utf8ToWide(sim().HttpBase()) + L"/exam/login?fid=1001");
  // One endpoint, one broken answer per row. The two huge rows lie on either side of the answer
  // limit: 2 MiB is received whole and fails for its content, 6 MiB is cut off by the transfer.
  const struct {
    testsupport::SimFault fault;
    std::wstring error;
  } cases[] = {
      {{.mode = "empty"}, L"Json is empty!"},
      {{.mode = "malformed"}, L"Document, parse failed!\r\n"},
      {{.mode = "null"}, L"document is null!\r\n"},
      {{.mode = "status", .status = 500}, L"curl_easy_getinfo status_code:500"},
      // An answer without "status" and "mes" still fails with a text.
      {{.mode = "huge", .size = 2 * 1024 * 1024}, L"服务器返回数据异常"},
      {{.mode = "huge", .size = 6 * 1024 * 1024}, L"curl_easy_perform failure! Maximum file size exceeded"},
  };
  for (const auto& c : cases) {
    sim().SetFault("/cflogin/kskhdunit", c.fault);
    EXPECT_FALSE(api().GetNewLoginUrl(L"1001", url, error)) << c.fault.mode;
    EXPECT_EQ(error, c.error) << c.fault.mode;
    // The successful call above had filled url, so a failure has to empty it; a caller must not be
    // left with the address of an earlier answer.
    EXPECT_TRUE(url.empty());
  }
  sim().SetFault("/cflogin/kskhdunit", {.mode = "drop"});
  EXPECT_FALSE(api().GetNewLoginUrl(L"1001", url, error));
  // Only the prefix is compared, since the rest is curl's own wording for the dropped connection.
  EXPECT_EQ(error.rfind(L"curl_easy_perform failure! ", 0), 0u);
  EXPECT_FALSE(api().GetYzmInfo(L"", error));
  EXPECT_EQ(error, L"设置的图片路径为空");
}

// Empty arguments and local-file failures give their texts; none of the empty-argument cases
// sends a request.
TEST_F(Services, EmptyArgumentsAndPictureFiles) {
  std::wstring error;
  StatusResult result;
  std::wstring pic = Env().dir.wpath() + L"pics/code.png";
  const std::string picUrl = sim().HttpsBase() + "/num/code";
  // The calls are plain function pointers, to which only lambdas without a capture convert; that
  // is why they go through Instance() and not through the fixture's api().
  const struct {
    const char* what;
    bool (*call)(const std::string& url, const std::wstring& path, std::wstring& error);
    const wchar_t* text;
  } cases[] = {
      {"verify pic without url",
       [](const std::string&, const std::wstring& path, std::wstring& e) {
         return CServicesApi::Instance().GetVerifyPic(7, "", path, e);
       },
       L"获取验证码图片url为空"},
      {"verify pic without path",
       [](const std::string& url, const std::wstring&, std::wstring& e) {
         return CServicesApi::Instance().GetVerifyPic(7, url, L"", e);
       },
       L"设置的图片路径为空"},
      {"code pic without path",
       [](const std::string&, const std::wstring&, std::wstring& e) {
         return CServicesApi::Instance().GetYzmInfo(L"", e);
       },
       L"设置的图片路径为空"},
      {"head pic without url",
       [](const std::string&, const std::wstring& path, std::wstring& e) {
         return CServicesApi::Instance().HeadPicDownloadEx("", path, e);
       },
       L"head pic url is empty"},
      {"head pic without path",
       [](const std::string& url, const std::wstring&, std::wstring& e) {
         return CServicesApi::Instance().HeadPicDownloadEx(url, L"", e);
       },
       L"local file is empty"},
  };
  for (const auto& c : cases) {
    // Each row is given a usable address and path and swaps one of them for an empty one, so the
    // text can only be about that argument.
    EXPECT_FALSE(c.call(picUrl, pic, error)) << c.what;
    EXPECT_EQ(error, c.text) << c.what;
  }
  EXPECT_FALSE(api().VerifyDispose(7, "http://127.0.0.1:1/v", "", L"1", result, error));
  EXPECT_EQ(error, L"验证码验证url或参数名为空");
  // This check has to stay ahead of the picture requests below, because Events() counts those as
  // well.
  EXPECT_TRUE(sim().Events().empty());

  // An empty picture body is no picture.
  sim().SetFault("/num/code", {.mode = "empty"});
  // The transfer itself succeeds here; it is the length of the body that makes the call fail.
  EXPECT_FALSE(api().GetYzmInfo(pic, error));
  EXPECT_EQ(error, L"verify data length 小于0");
  sim().ClearFaults();
  ASSERT_TRUE(api().GetYzmInfo(pic, error)) << error;
  EXPECT_EQ(testsupport::ReadFile(common::WideToUtf8(pic)).substr(1, 3), "PNG");

  // A head picture whose folder cannot exist (a file is in the way) cannot be written.
  testsupport::WriteFile(Env().dir.File("blocker"), "x");
  EXPECT_FALSE(api().HeadPicDownloadEx(sim().HttpBase() + "/sim/photo/10001.png",
                                       Env().dir.wpath() + L"blocker/head.jpg", error));
  EXPECT_EQ(error, L"文件打开失败");
}

// Reads the whole log anew on each call. It also holds the lines of earlier tests, so a search
// should use text specific to the case.
std::string ServicesLog() {
  return testsupport::ReadFile(common::WideToUtf8(common::LogFilePath(L"exam_services.txt")));
}

// A code or verification picture whose header declares more than the caps is refused before it is
// stored (the window's decoder would make room for it), with its line in the log; an earlier
// picture at the path stays. One within the caps, of any of the four formats, is stored.
TEST_F(Services, ACodePictureDeclaringAHugeSizeIsRefusedBeforeItIsStored) {
  const std::wstring pic = Env().dir.wpath() + L"pics/declared.png";
  // The rows test each side on its own: 4097 x 10 has few pixels and is still refused for its
  // width, 10 x 5000 for its height, while 4096 x 1024 passes. A BMP may give a negative height
  // for rows stored top-down, so the size without the sign counts: -3000 is refused, -64 is taken.
  const struct {
    const char* format;
    int64_t width, height;
    bool taken;
  } cases[] = {
      {"png", 30000, 1000, false},  {"png", 100000, 100000, false}, {"png", 4097, 10, false},
      {"jpeg", 30000, 1000, false}, {"jpeg", 65535, 65535, false},  {"gif", 30000, 1000, false},
      {"gif", 10, 5000, false},     {"bmp", 30000, 1000, false},    {"bmp", 3000, -3000, false},
      {"png", 100, 40, true},       {"jpeg", 4096, 1024, true},     {"gif", 120, 50, true},
      {"bmp", 64, -64, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.width) + " x " + std::to_string(c.height));
    // Odd rows go to the code picture and even rows to the verification picture, so both endpoints
    // meet refused and accepted sizes.
    const std::string target = ++n % 2 ? "/num/code" : "/verify/pic.png";
    ASSERT_TRUE(sim().SetFault(target, {.mode = "picture", .format = c.format, .width = c.width, .height = c.height}));
    // What the previous fetch left: a refusal must not touch it.
    testsupport::WriteFile(common::WideToUtf8(pic), "earlier");
    std::wstring error;
    const bool ok = target == "/num/code" ? api().GetYzmInfo(pic, error)
                                          : api().GetVerifyPic(7, sim().HttpBase() + target, pic, error);
    const std::string stored = testsupport::ReadFile(common::WideToUtf8(pic));
    if (c.taken) {
      EXPECT_TRUE(ok) << common::WideToUtf8(error);
      // The stored picture is only compared with the old content; for an accepted row it is enough
      // that the file was replaced.
      EXPECT_NE(stored, "earlier");
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(stored, "earlier");
    EXPECT_EQ(error.rfind(L"verify picture refused: the ", 0), 0u) << common::WideToUtf8(error);
    // The code picture is fetched from the HTTPS base and the verification picture from the
    // address passed above, so the logged address differs. The error text appears in the line
    // exactly as the caller received it.
    const std::string line = "url:[" + (target == "/num/code" ? sim().HttpsBase() : sim().HttpBase()) + target +
                             "],err:[" + common::WideToUtf8(error) + "]\r\n";
    EXPECT_NE(ServicesLog().find(line), std::string::npos) << line;
  }
}

// The exact lines of exam_services.txt: plain and "uid" variants, the prefixed verification lines.
TEST_F(Services, LogLineFormats) {
  ASSERT_TRUE(Login(L"student1", L"Passw0rd!"));
  std::string token;
  std::wstring error, url;
  // Each of the failures that follow produces one of the expected lines; the order does not
  // matter, because every line is searched for on its own.
  sim().SetFault("/api/token/uservalid", {.mode = "status", .status = 500});
  EXPECT_FALSE(api().GetCloudToken(10001, token, error));
  sim().SetFault("/num/code", {.mode = "status", .status = 503});
  EXPECT_FALSE(api().GetYzmInfo(Env().dir.wpath() + L"pics/yzm.png", error));
  sim().SetFault("/cflogin/kskhdunit", {.mode = "null"});
  EXPECT_FALSE(api().GetNewLoginUrl(L"2002", url, error));
  sim().ClearFaults();
  sim().Configure("login.verify_demand", "1");
  LoginUserRecord user;
  VerifyRequest verify;
  ASSERT_TRUE(api().AccountLogin(L"student1", L"Passw0rd!", L"", false, user, verify, error));
  StatusResult result;
  ASSERT_TRUE(api().VerifyDispose(8, verify.unlockFormPath, verify.codeParamName, L"9x", result, error));
  EXPECT_FALSE(result.ok);
  // With an empty code the call ends before an address is built, so its line has a uid and an err
  // part but no url.
  EXPECT_FALSE(api().VerifyDispose(8, verify.unlockFormPath, verify.codeParamName, L"", result, error));

  std::string log = ServicesLog();
  // The fields vary by endpoint: GetYzmInfo has no uid at all, GetNewLoginUrl logs -1, and an
  // answer that was received adds a json part. The parser's own line break stays inside the err
  // brackets. Lines with Chinese text are converted with Utf8ToAnsi, as the log does not hold them
  // in UTF-8.
  const std::string expected[] = {
      "fun:[CServicesApi::GetCloudToken],uid:[10001],url:[" + sim().HttpsBase() +
          "/api/token/uservalid],err:[curl_easy_getinfo status_code:500]\r\n",
      "fun:[CServicesApi::GetYzmInfo],url:[" + sim().HttpsBase() +
          "/num/code],err:[curl_easy_getinfo status_code:503]\r\n",
      "fun:[CServicesApi::GetNewLoginUrl],uid:[-1],url:[" + sim().HttpBase() +
          "/cflogin/kskhdunit?fid=2002],json:[null],err:[document is null!\r\n]\r\n",
      common::Utf8ToAnsi("验证码验证,解析结果,fun:[CServicesApi::VerifyDispose],uid:[8],url:[" + verify.unlockFormPath +
                         "?ucode=9x],json:[{\"success\":false}],err:[验证错误]\r\n"),
      common::Utf8ToAnsi("fun:[CServicesApi::VerifyDispose],uid:[8],err:[验证码为空]\r\n"),
  };
  for (const std::string& line : expected) EXPECT_NE(log.find(line), std::string::npos) << line;
  // Lines of earlier tests are covered as well: the picture request must not appear in the uid
  // variant anywhere in the log.
  EXPECT_EQ(log.find("fun:[CServicesApi::GetYzmInfo],uid:"), std::string::npos);
}

// Which endpoints send the form header, and that every request carries the client's user agent.
TEST_F(Services, HeaderChoicePerEndpoint) {
  std::wstring error, url;
  QRCodeInfo info;
  QRCodeState state;
  StatusResult status;
  LoginUserRecord user;
  VerifyRequest verify;
  std::string token, objectId;
  // Nine calls reach the ten endpoints of the table, because the unit login at the end makes two
  // requests. Each endpoint must be hit exactly once, as the loop insists on a single event; a
  // repeated call here would break it.
  ASSERT_TRUE(api().GetQRCodeDetail(L"tip", "c1", info, status, error)) << error;
  ASSERT_TRUE(api().QRCodeStatusListen(info.qrid, info.qrenc, "c1", state, error)) << error;
  ASSERT_TRUE(api().GetYzmInfo(Env().dir.wpath() + L"pics/h.png", error)) << error;
  ASSERT_TRUE(api().AccountLogin(L"student1", L"Passw0rd!", L"", false, user, verify, error)) << error;
  ASSERT_TRUE(api().GetLoginUserInfoForEasemob(user, status, error)) << error;
  ASSERT_TRUE(api().GetCloudToken(10001, token, error)) << error;
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("h.jpg"), "jpeg");
  ASSERT_TRUE(api().UploadFaceImageInfo(10001, token, dir.File("h.jpg"), objectId, error)) << error;
  ASSERT_TRUE(api().GetNewLoginUrl(L"1001", url, error)) << error;
  ASSERT_TRUE(api().AccountLogin(L"li si", L"p@ss w&rd", L"1001", true, user, verify, error)) << error;

  const std::string form = "application/x-www-form-urlencoded";
  const std::pair<const char*, const char*> expected[] = {
      {"/api/qrlogincontent", "form"},
      {"/api/qrloginmonitor", "form"},
      {"/num/code", ""},
      {"/login/account", ""},
      {"/apis/login/userLogin4Uname.do", "form"},
      {"/api/token/uservalid", "form"},
      {"/upload", "multipart"},
      {"/cflogin/kskhdunit", "form"},
      {"/login/unit", "form"},
      {"/api/login", "form"},
  };
  for (const auto& [endpoint, kind] : expected) {
    auto events = sim().Events(endpoint);
    ASSERT_EQ(events.size(), 1u) << endpoint;
    auto& headers = events[0].headers;
    // count() is asked first because operator[] on a map would insert the missing header; an
    // absent header is thus treated as an empty type.
    std::string type = headers.count("Content-Type") ? headers["Content-Type"] : "";
    // The multipart type is compared by its beginning only, since a boundary chosen per request
    // follows it.
    if (std::string(kind) == "form") EXPECT_EQ(type, form) << endpoint;
    else if (std::string(kind) == "multipart")
      EXPECT_EQ(type.rfind("multipart/form-data", 0), 0u) << endpoint << " " << type;
    else EXPECT_EQ(type, "") << endpoint;
    EXPECT_EQ(headers["User-Agent"], common::BuildUserAgent()) << endpoint;
  }
}

// Runs logins that fail in every logged way, then reads every log file of the run.
TEST_F(Services, NoPasswordInAnyLog) {
  LoginUserRecord user;
  VerifyRequest verify;
  StatusResult status;
  std::wstring error;
  // The return values are ignored on purpose: what counts is that each call runs through a path
  // that may write a log line. Good logins, a refusal, a bad status, an unreadable body and a
  // dropped connection are all included.
  api().AccountLogin(L"student1", L"Passw0rd!", L"", false, user, verify, error);
  api().AccountLogin(L"li si", L"p@ss w&rd", L"1001", true, user, verify, error);
  api().AccountLogin(L"student1", L"WrongPass9", L"", false, user, verify, error);
  sim().SetFault("/login/account", {.mode = "status", .status = 500});
  api().AccountLogin(L"student1", L"Passw0rd!", L"", false, user, verify, error);
  sim().SetFault("/login/unit", {.mode = "malformed"});
  api().AccountLogin(L"li si", L"p@ss w&rd", L"1001", true, user, verify, error);
  sim().SetFault("/login/phone", {.mode = "drop"});
  api().PhoneLogin(L"13800000001", L"Passw0rd!", false, user, verify, error);
  sim().SetFault("/apis/login/userLogin4Uname.do", {.mode = "status", .status = 500});
  api().GetLoginUserInfoForEasemob(user, status, error);
  sim().ClearFaults();
  // An account answer whose result is not 1 but which still carries the IM password is logged.
  sim().Configure("login.verify_demand", "");
  // Without cookies the server refuses the account request, which produces the answer described
  // above.
  ClearLoginCookies();
  api().GetLoginUserInfoForEasemob2(user, status, error);
  std::string logs = Env().AllLogs();
  // This line must exist, otherwise the searches below could pass just because the refused answer
  // was never logged.
  ASSERT_NE(logs.find("CServicesApi::OtherLogin"), std::string::npos);
  // Raw and percent-encoded spellings are both searched, since a query carries "@" as %40. The
  // first fragment stops before the "!" of its password, so it matches whether that sign was
  // encoded or not.
  for (const char* secret : {"Passw0rd", "WrongPass9", "p%40ss", "p@ss", "imSecret"}) {
    EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
}  // namespace net
