/*
 * Feeds literal JSON to the response parsers and checks the return value, the filled record and
 * the error text. Each test reuses its record across calls, so a field left over from an earlier
 * answer can show up. A server's refusal goes to the StatusResult where a parser takes one, while
 * an unusable document goes to the error string; ParseLoginResult has no StatusResult and puts the
 * server's text in the error.
 */
#include <gtest/gtest.h>

#include "net/ResponseParsers.h"

namespace net {
namespace {

TEST(ParseQRCodeDetail, StatusDecides) {
  QRCodeInfo info;
  StatusResult result;
  std::wstring error;
  EXPECT_TRUE(ParseQRCodeDetail(R"({"status":true,"qrenc":"e","qrid":"i","content":"c"})", info, result, error));
  EXPECT_EQ(info.qrenc, "e");
  EXPECT_EQ(info.qrid, "i");
  EXPECT_EQ(info.content, "c");
  // A refusal and an unusable document both return false; the caller tells them apart by which
  // text is filled, result.message or error.
  EXPECT_FALSE(ParseQRCodeDetail(R"({"status":false,"mes":"忙","qrid":"x"})", info, result, error));
  EXPECT_EQ(result.message, L"忙");
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(info.qrid.empty());  // reset, nothing left from the earlier answer
  EXPECT_FALSE(ParseQRCodeDetail("", info, result, error));
  EXPECT_EQ(error, L"json data is empty");
}

TEST(ParseQRCodeState, TypesAndMemberKinds) {
  QRCodeState s;
  std::wstring error;
  // The return value says only that the document was read: "status" is false here and the call
  // still succeeds. "type" is taken from a string, so "3" becomes 3.
  ASSERT_TRUE(ParseQRCodeState(
      R"({"status":false,"type":"3","realname":"张三","photourl":"http://p","uid":"77","isCertify":true,"mes":"m"})", s,
      error));
  EXPECT_EQ(s.type, 3);
  EXPECT_EQ(s.realname, L"张三");
  EXPECT_EQ(s.photourl, "http://p");
  EXPECT_EQ(s.uid, L"77");
  EXPECT_TRUE(s.isCertify);
  EXPECT_EQ(s.mes, L"m");
  // "type" as a number and "uid" as a number are skipped.
  ASSERT_TRUE(ParseQRCodeState(R"({"status":true,"type":3,"uid":77})", s, error));
  EXPECT_TRUE(s.status);
  EXPECT_EQ(s.type, 0);
  EXPECT_TRUE(s.uid.empty());
  // The first answer had set a name; its absence here shows that the record is reset on each call
  // rather than merged.
  EXPECT_TRUE(s.realname.empty());
  // The leading number counts and the rest is ignored, so "-1x" gives -1.
  ASSERT_TRUE(ParseQRCodeState(R"({"type":"-1x"})", s, error));
  EXPECT_EQ(s.type, -1);
  EXPECT_FALSE(ParseQRCodeState("null", s, error));
  EXPECT_EQ(error, L"document is null!\r\n");
  EXPECT_TRUE(s.mes.empty());
}

TEST(ParseLoginResult, Cases) {
  LoginUserRecord u;
  std::wstring error;
  EXPECT_TRUE(ParseLoginResult(R"({"result":true,"uid":123,"realname":"李四"})", u, error));
  EXPECT_EQ(u.userId, 123);
  EXPECT_EQ(u.name, L"李四");
  // The user id may be a number or a string here, unlike in the QR state; "456abc" gives 456.
  EXPECT_TRUE(ParseLoginResult(R"({"result":true,"uid":"456abc"})", u, error));
  EXPECT_EQ(u.userId, 456);
  // A missing uid does not fail the login; the id is then 0.
  EXPECT_TRUE(ParseLoginResult(R"({"result":true})", u, error));
  EXPECT_EQ(u.userId, 0);
  // The uid of a refused answer is not taken over: 5 is in the text, 0 in the record.
  EXPECT_FALSE(ParseLoginResult(R"({"result":false,"errorMsg":"密码错误","uid":5})", u, error));
  EXPECT_EQ(error, L"密码错误");
  EXPECT_EQ(u.userId, 0);
  // Only the boolean true counts as success, not the string "true".
  EXPECT_FALSE(ParseLoginResult(R"({"result":"true"})", u, error));
  const std::pair<const char*, const wchar_t*> failures[] = {
      {"", L"User info json is null!\r\n"},
      {"{", L"User info json parse failed!\r\n"},
      {"null", L"User info json document is null!\r\n"},
  };
  for (const auto& [json, text] : failures) {
    EXPECT_FALSE(ParseLoginResult(json, u, error));
    EXPECT_EQ(error, text) << json;
  }
}

TEST(ParseIMAccount, Cases) {
  LoginUserRecord u;
  StatusResult r;
  std::wstring error;
  // Two ids travel in one answer: msg.puid becomes the user id, and imAccount.uid the IM name. The
  // latter may be a number and is stored as text, 42 as "42".
  ASSERT_TRUE(ParseIMAccount(
      R"({"result":1,"msg":{"puid":9,"name":"王五","accountInfo":{"imAccount":{"uid":42,"password":"pw"}}}})", u, r,
      error));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(u.userId, 9);
  EXPECT_EQ(u.name, L"王五");
  EXPECT_EQ(u.imUserName, "42");
  EXPECT_EQ(u.imPassword, "pw");
  ASSERT_TRUE(
      ParseIMAccount(R"({"result":1,"msg":{"puid":"12","accountInfo":{"imAccount":{"uid":"im12"}}}})", u, r, error));
  EXPECT_EQ(u.userId, 12);
  EXPECT_EQ(u.imUserName, "im12");
  // An account without IM data is still a valid answer, and the "im12" of the previous call must
  // not survive it.
  ASSERT_TRUE(ParseIMAccount(R"({"result":1,"msg":{"puid":3}})", u, r, error));
  EXPECT_TRUE(u.imUserName.empty());
  // A refusal parses: the server's text goes to the result, the error stays empty.
  ASSERT_TRUE(ParseIMAccount(R"({"result":0,"mes":"x"})", u, r, error));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, L"x");
  EXPECT_TRUE(error.empty());
  // Once result is 1, msg has to be an object; a text there is a parse failure, not a refusal.
  EXPECT_FALSE(ParseIMAccount(R"({"result":1,"msg":"text"})", u, r, error));
  EXPECT_EQ(error, L"msg is not exist or not object");
  EXPECT_FALSE(ParseIMAccount("{x", u, r, error));
  EXPECT_EQ(error, L"User info json parse failed!\r\n");
  EXPECT_FALSE(ParseIMAccount("null", u, r, error));
  EXPECT_EQ(error, L"User info json document is null!\r\n");
  EXPECT_FALSE(ParseIMAccount("", u, r, error));
  EXPECT_EQ(error, L"User info json is null!\r\n");
}

TEST(ParseVerify, RequestAndResult) {
  VerifyRequest v;
  std::wstring error;
  // It is the "error" member that marks a demand for verification; the answer without it below
  // parses too, but with needVerify false and the paths emptied.
  ASSERT_TRUE(ParseVerifyRequest(
      R"({"error":"need","unlock_form_path":"http://f","unlock_form_ucodename":"ucode","verify_png_path":"http://p"})",
      v, error));
  EXPECT_TRUE(v.needVerify);
  EXPECT_EQ(v.unlockFormPath, "http://f");
  EXPECT_EQ(v.codeParamName, "ucode");
  EXPECT_EQ(v.picturePath, "http://p");
  ASSERT_TRUE(ParseVerifyRequest(R"({"result":true})", v, error));
  EXPECT_FALSE(v.needVerify);
  EXPECT_TRUE(v.picturePath.empty());
  EXPECT_FALSE(ParseVerifyRequest("", v, error));
  EXPECT_EQ(error, L"Json is empty!");

  StatusResult r;
  // parsed tells whether the answer held a verdict, ok what the verdict was. A wrong code is
  // therefore parsed but not ok, and a "success" given as a string is passed over in favour of
  // "error".
  const struct {
    const char* json;
    bool parsed;
    bool ok;
    const wchar_t* text;
  } cases[] = {
      {R"({"success":true})", true, true, L""},
      {R"({"success":false})", true, false, L"验证错误"},
      {R"({"error":"过期"})", true, false, L"过期"},
      {R"({"success":"true","error":"e"})", true, false, L"e"},
      {R"({"other":1})", false, false, L"没有找到 success or error"},
      {"null", false, false, L"document is null!\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseVerifyResult(c.json, r, error), c.parsed) << c.json;
    EXPECT_EQ(r.ok, c.ok) << c.json;
    // The text is expected in the result when a verdict was found, and in the error string
    // otherwise.
    EXPECT_EQ(c.parsed ? r.message : error, c.text) << c.json;
  }
}

TEST(ParseCloudAndSite, Cases) {
  std::string value;
  std::wstring error;
  EXPECT_TRUE(ParseCloudToken(R"({"result":true,"_token":"t"})", value, error));
  EXPECT_EQ(value, "t");
  // An empty token is a valid parse; it is GetCloudToken that turns it into a failure.
  EXPECT_TRUE(ParseCloudToken(R"({"result":true,"_token":""})", value, error));
  EXPECT_TRUE(value.empty());
  EXPECT_FALSE(ParseCloudToken(R"({"result":1,"_token":"t"})", value, error));
  EXPECT_TRUE(value.empty());
  EXPECT_FALSE(ParseCloudToken("", value, error));
  EXPECT_EQ(error, L"Json is empty!");
  EXPECT_TRUE(ParseObjectId(R"({"result":true,"objectId":"o"})", value, error));
  EXPECT_EQ(value, "o");
  // The refusal text is read from "msg" here, whereas ParseLoginUrl reads the address from "msg"
  // and the refusal from "mes".
  EXPECT_FALSE(ParseObjectId(R"({"result":false,"msg":"bad token"})", value, error));
  EXPECT_EQ(error, L"bad token");
  std::wstring url;
  EXPECT_TRUE(ParseLoginUrl(R"({"status":true,"msg":"http://x/登录"})", url, error));
  EXPECT_EQ(url, L"http://x/登录");
  EXPECT_FALSE(ParseLoginUrl(R"({"status":false,"mes":"no"})", url, error));
  EXPECT_EQ(error, L"no");
  EXPECT_FALSE(ParseLoginUrl("null", url, error));
  EXPECT_EQ(error, L"document is null!\r\n");
}

}  // namespace
}  // namespace net
