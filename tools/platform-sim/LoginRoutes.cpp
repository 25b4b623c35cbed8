// Password logins (account, phone, third-login unit) behind the paths that the conf_ini/ address
// files name, the numeric code picture, the verification picture and submission, the unit-login
// cookie request with its enc check, and the SSO account request.
//
// Config: login.verify_demand (answer every login with a verification demand),
// login.verify_nth=N (the N-th login of each account, counted from the simulator's start or the
// last change of this key, demands a verification; that account's logins keep demanding it until
// a code is accepted), login.require_vcode (refuse account logins without a code),
// verify.answer_error.
// Control: GET /sim/codes/last -> {"code":digits of the last /num/code,"verify":digits of the last
// verification picture}; GET /sim/users -> [{name, phone, uid, realname, schoolid, im_user,
// im_password}, ...] (the accounts, for fixtures that give the IM server the same IM accounts).
#include <openssl/evp.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <ctime>
#include <random>
#include <set>

#include "Routes.h"

namespace sim {
namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

struct CodeState {
  std::mutex mutex;
  std::map<std::string, std::string> codes;   // vcodeid -> digits
  std::map<std::string, std::string> verify;  // verifyid -> digits
  std::string lastCode, lastVerify;
};

CodeState& Codes() {
  static CodeState state;
  return state;
}

// Logins per account for login.verify_nth, and the accounts waiting for a verification.
struct VerifyDemands {
  std::mutex mutex;
  std::string nth;  // the setting the counts belong to
  std::map<std::string, int> logins;
  std::set<std::string> pending;
};

VerifyDemands& Demands() {
  static VerifyDemands demands;
  return demands;
}

// Counts this login of the account; true when it has to be verified first.
bool NthLoginDemandsVerification(SimContext& ctx, const std::string& account) {
  std::string nth = ctx.Config("login.verify_nth");
  VerifyDemands& d = Demands();
  std::lock_guard<std::mutex> lock(d.mutex);
  if (nth != d.nth) {
    d.nth = nth;
    d.logins.clear();
    d.pending.clear();
  }
  int n = std::atoi(nth.c_str());
  if (n <= 0) return false;
  if (++d.logins[account] == n) d.pending.insert(account);
  return d.pending.count(account) != 0;
}

std::string Digits() {
  thread_local std::mt19937 rng{std::random_device{}()};
  std::uniform_int_distribution<int> d(0, 9);
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>('0' + d(rng));
  return s;
}

std::string Md5Hex(const std::string& text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(text.data(), text.size(), md, &n, EVP_md5(), nullptr);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

std::string HttpDate(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buf;
}

void LoginCookies(SimContext& ctx, const User& user, httplib::Response& res) {
  res.set_header("Set-Cookie", "SIMSESSION=" + ctx.NewSession(user.uid) + "; Path=/; HttpOnly");
  res.set_header("Set-Cookie", "UID=" + std::to_string(user.uid) + "; Path=/; Domain=127.0.0.1");
  res.set_header("Set-Cookie", "fid=" + user.schoolId + "; Path=/");
  res.set_header("Set-Cookie", "_d=" + std::to_string(std::time(nullptr)) +
                                   "; Expires=" + HttpDate(std::time(nullptr) + 86400) + "; Path=/; SameSite=Lax");
}

void Refuse(httplib::Response& res, const char* message) {
  rapidjson::StringBuffer sb;
  JsonWriter w(sb);
  w.StartObject();
  w.Key("result");
  w.Bool(false);
  w.Key("errorMsg");
  w.String(message);
  w.EndObject();
  res.set_content(sb.GetString(), "application/json");
}

void PasswordLogin(SimContext& ctx, const httplib::Request& req, httplib::Response& res, const char* kind) {
  bool byPhone = std::string(kind) == "phone";
  bool unit = std::string(kind) == "unit";
  std::string name = req.get_param_value("name"), pwd = req.get_param_value("pwd");
  std::string schoolId = req.get_param_value("schoolid"), vcode = req.get_param_value("vcode");

  std::string account = (byPhone ? "phone:" : "name:") + name;
  if (ctx.ConfigFlag("login.verify_demand") || NthLoginDemandsVerification(ctx, account)) {
    SimContext::Note("answer", "verify_demand");
    res.set_header("Set-Cookie", "verify_pending=1; Path=/");
    rapidjson::StringBuffer sb;
    JsonWriter w(sb);
    std::string form = ctx.httpBase + "/verify/submit", pic = ctx.httpBase + "/verify/pic.png";
    w.StartObject();
    w.Key("error");
    w.String("需要验证码验证");
    w.Key("unlock_form_path");
    w.String(form.c_str());
    w.Key("unlock_form_ucodename");
    w.String("ucode");
    w.Key("verify_png_path");
    w.String(pic.c_str());
    w.EndObject();
    res.set_content(sb.GetString(), "application/json");
    return;
  }
  if (req.has_param("vcode")) {
    std::string id = SimContext::RequestCookie(req, "vcodeid");
    std::lock_guard<std::mutex> lock(Codes().mutex);
    auto it = Codes().codes.find(id);
    bool ok = !id.empty() && it != Codes().codes.end() && it->second == vcode;
    SimContext::Note("vcode_ok", ok ? "1" : "0");
    if (!ok) return Refuse(res, "验证码错误");
    Codes().codes.erase(it);
  } else if (!byPhone && !unit && ctx.ConfigFlag("login.require_vcode")) {
    return Refuse(res, "请输入验证码");
  }
  std::optional<User> user = ctx.FindUser(name, byPhone);
  if (!user || user->password != pwd) return Refuse(res, "用户名或密码错误");
  if (!schoolId.empty() && schoolId != user->schoolId) return Refuse(res, "单位不存在");
  if (!unit) LoginCookies(ctx, *user, res);
  rapidjson::StringBuffer sb;
  JsonWriter w(sb);
  w.StartObject();
  w.Key("result");
  w.Bool(true);
  w.Key("uid");
  w.Int(user->uid);
  w.Key("realname");
  w.String(user->realname.c_str());
  w.EndObject();
  res.set_content(sb.GetString(), "application/json");
}

}  // namespace

void RegisterLoginRoutes(Router& router) {
  SimContext& ctx = router.Context();
  router.Get(kAccountLoginPath,
             [&ctx](const httplib::Request& q, httplib::Response& r) { PasswordLogin(ctx, q, r, "account"); });
  router.Get(kPhoneLoginPath,
             [&ctx](const httplib::Request& q, httplib::Response& r) { PasswordLogin(ctx, q, r, "phone"); });
  router.Get(kUnitLoginPath,
             [&ctx](const httplib::Request& q, httplib::Response& r) { PasswordLogin(ctx, q, r, "unit"); });

  router.Get("/num/code", [](const httplib::Request&, httplib::Response& res) {
    std::string digits = Digits(), id = SimContext::RandomToken(20);
    {
      std::lock_guard<std::mutex> lock(Codes().mutex);
      Codes().codes[id] = digits;
      Codes().lastCode = digits;
    }
    res.set_header("Set-Cookie", "vcodeid=" + id + "; Path=/");
    res.set_content(CodePicturePng(digits), "image/png");
  });

  router.Get("/verify/pic.png", [](const httplib::Request&, httplib::Response& res) {
    std::string digits = Digits(), id = SimContext::RandomToken(20);
    {
      std::lock_guard<std::mutex> lock(Codes().mutex);
      Codes().verify[id] = digits;
      Codes().lastVerify = digits;
    }
    res.set_header("Set-Cookie", "verifyid=" + id + "; Path=/");
    res.set_content(CodePicturePng(digits), "image/png");
  });

  router.Get("/verify/submit", [&ctx](const httplib::Request& req, httplib::Response& res) {
    if (ctx.ConfigFlag("verify.answer_error")) {
      res.set_content("{\"error\":\"验证服务繁忙\"}", "application/json");
      return;
    }
    std::string id = SimContext::RequestCookie(req, "verifyid");
    bool ok;
    {
      std::lock_guard<std::mutex> lock(Codes().mutex);
      auto it = Codes().verify.find(id);
      ok = it != Codes().verify.end() && it->second == req.get_param_value("ucode");
      if (ok) Codes().verify.erase(it);
    }
    if (ok) {
      ctx.SetConfig("login.verify_demand", "");
      std::lock_guard<std::mutex> lock(Demands().mutex);
      Demands().pending.clear();
    }
    res.set_content(ok ? "{\"success\":true}" : "{\"success\":false}", "application/json");
  });

  router.Control("GET", "/sim/users", [&ctx](const httplib::Request&, httplib::Response& res) {
    rapidjson::StringBuffer sb;
    JsonWriter w(sb);
    w.StartArray();
    for (const User& u : ctx.Users()) {
      w.StartObject();
      w.Key("name");
      w.String(u.name.c_str());
      w.Key("phone");
      w.String(u.phone.c_str());
      w.Key("uid");
      w.Int(u.uid);
      w.Key("realname");
      w.String(u.realname.c_str());
      w.Key("schoolid");
      w.String(u.schoolId.c_str());
      w.Key("im_user");
      w.String(u.imUser.c_str());
      w.Key("im_password");
      w.String(u.imPassword.c_str());
      w.EndObject();
    }
    w.EndArray();
    res.set_content(sb.GetString(), "application/json");
  });

  router.Control("GET", "/sim/codes/last", [](const httplib::Request&, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(Codes().mutex);
    res.set_content("{\"code\":\"" + Codes().lastCode + "\",\"verify\":\"" + Codes().lastVerify + "\"}",
                    "application/json");
  });

  // Cookies of a unit login: enc = md5(schoolid + name + local date + key), lower-case hex.
  router.Get("/api/login", [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::string schoolId = req.get_param_value("schoolid"), name = req.get_param_value("name");
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char date[32];
    std::snprintf(date, sizeof date, "%d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    std::string expected = Md5Hex(schoolId + name + date + ctx.encKey);
    SimContext::RecordSecret("enc", expected);
    bool ok = expected == req.get_param_value("enc");
    SimContext::Note("enc_expected", expected);
    SimContext::Note("enc_ok", ok ? "1" : "0");
    std::optional<User> user = ctx.FindUser(name, false);
    if (!ok || !user) {
      res.status = 403;
      res.set_content("{\"result\":false,\"mes\":\"enc error\"}", "application/json");
      return;
    }
    LoginCookies(ctx, *user, res);
    res.set_content("{\"result\":true}", "application/json");
  });

  router.Get("/apis/login/userLogin4Uname.do", [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::optional<User> user = ctx.SessionUser(req);
    rapidjson::StringBuffer sb;
    JsonWriter w(sb);
    w.StartObject();
    if (!user) {
      w.Key("result");
      w.Int(0);
      w.Key("mes");
      w.String("用户未登录");
    } else {
      res.set_header("Set-Cookie", "SSOTOKEN=" + SimContext::RandomToken(16) + "; Path=/");
      // The session cookie is sent back as well (a refresh, as the platform's SSO does), so a
      // client that asked with cookies handed over from a browser keeps the session in its own jar
      // for the later cloud-token requests.
      const std::string session = SimContext::RequestCookie(req, "SIMSESSION");
      if (!session.empty()) res.set_header("Set-Cookie", "SIMSESSION=" + session + "; Path=/; HttpOnly");
      w.Key("result");
      w.Int(1);
      w.Key("msg");
      w.StartObject();
      w.Key("puid");
      w.Int(user->uid);
      w.Key("name");
      w.String(user->realname.c_str());
      w.Key("accountInfo");
      w.StartObject();
      w.Key("imAccount");
      w.StartObject();
      w.Key("uid");
      w.String(user->imUser.c_str());
      w.Key("password");
      w.String(user->imPassword.c_str());
      w.EndObject();
      w.EndObject();
      w.EndObject();
    }
    w.EndObject();
    res.set_content(sb.GetString(), "application/json");
  });
}

}  // namespace sim
