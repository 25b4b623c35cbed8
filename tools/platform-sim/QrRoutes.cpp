// QR login: the content of a new code, the poll, and the "phone app" that scans, confirms,
// cancels, rejects or lets a code expire
// (/sim/app/qr?action=scan|confirm|cancel|reject|expire[&qrid=][&user=]).
// A confirmed poll sets the login session cookie, which the SSO account request then needs.
//
// Poll answers by state: waiting type 2 (no change), scanned 3 with the scanner, confirmed status
// true, cancelled 4, expired 1, rejected or unknown code -1. Config qr.expire_ms: a code that nobody confirmed
// within that time expires by itself.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>

#include "Routes.h"

namespace sim {
namespace {

struct QrSession {
  std::string enc;
  std::string clientId;
  std::string mobileTip;
  std::string state = "waiting";
  std::string user;
  std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();
};

struct QrState {
  std::mutex mutex;
  std::map<std::string, QrSession> sessions;
  std::string last;
};

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

}  // namespace

void RegisterQrRoutes(Router& router) {
  SimContext& ctx = router.Context();
  static QrState state;

  router.Get("/api/qrlogincontent", [&ctx](const httplib::Request& req, httplib::Response& res) {
    rapidjson::StringBuffer sb;
    JsonWriter w(sb);
    w.StartObject();
    std::string tip = req.get_param_value("mobiletip"), client = req.get_param_value("clientid");
    if (tip.empty() || client.empty()) {
      w.Key("status");
      w.Bool(false);
      w.Key("mes");
      w.String("参数错误");
    } else {
      std::string qrid = SimContext::RandomToken(16), enc = SimContext::RandomToken(32);
      SimContext::RecordSecret("qr_enc", enc);
      {
        std::lock_guard<std::mutex> lock(state.mutex);
        QrSession session;
        session.enc = enc;
        session.clientId = client;
        session.mobileTip = tip;
        state.sessions[qrid] = session;
        state.last = qrid;
      }
      std::string content = ctx.httpBase + "/sim/app/qr?qrid=" + qrid;
      w.Key("status");
      w.Bool(true);
      w.Key("mes");
      w.String("");
      w.Key("qrenc");
      w.String(enc.c_str());
      w.Key("qrid");
      w.String(qrid.c_str());
      w.Key("content");
      w.String(content.c_str());
    }
    w.EndObject();
    res.set_content(sb.GetString(), "application/json");
  });

  router.Get("/api/qrloginmonitor", [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::string qrid = req.get_param_value("qrid");
    QrSession s;
    bool known = false;
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      auto it = state.sessions.find(qrid);
      if (it != state.sessions.end() && it->second.enc == req.get_param_value("enc")) {
        long expireMs = std::atol(ctx.Config("qr.expire_ms", "0").c_str());
        auto age = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                         it->second.created);
        if (expireMs > 0 && age.count() > expireMs && it->second.state != "confirmed") it->second.state = "expired";
        s = it->second;
        known = true;
      }
    }
    rapidjson::StringBuffer sb;
    JsonWriter w(sb);
    w.StartObject();
    std::optional<User> user = known ? ctx.FindUser(s.user, false) : std::nullopt;
    auto scanner = [&] {
      if (!user) return;
      std::string photo = ctx.httpBase + "/sim/photo/" + std::to_string(user->uid) + ".png";
      w.Key("realname");
      w.String(user->realname.c_str());
      w.Key("photourl");
      w.String(photo.c_str());
      w.Key("uid");
      w.String(std::to_string(user->uid).c_str());
    };
    // Every answer's state: the status flag, the scan state's code and its text.
    auto Status = [&w](bool status, const char* type, const char* mes) {
      w.Key("status");
      w.Bool(status);
      w.Key("type");
      w.String(type);
      w.Key("mes");
      w.String(mes);
    };
    if (!known) {
      Status(false, "-1", "验证失败");
    } else if (s.state == "waiting") {
      Status(false, "2", "等待扫描");
    } else if (s.state == "scanned") {
      Status(false, "3", "已扫描");
      scanner();
    } else if (s.state == "confirmed" && user) {
      Status(true, "3", "登录成功");
      w.Key("isCertify");
      w.Bool(true);
      scanner();
      res.set_header("Set-Cookie", "SIMSESSION=" + ctx.NewSession(user->uid) + "; Path=/; HttpOnly");
    } else if (s.state == "rejected") {
      Status(false, "-1", "验证失败");
    } else if (s.state == "cancelled") {
      Status(false, "4", "已取消");
    } else {
      Status(false, "1", "二维码已过期");
    }
    w.EndObject();
    res.set_content(sb.GetString(), "application/json");
  });

  auto app = [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::string action = req.get_param_value("action");
    std::string user = req.has_param("user") ? req.get_param_value("user") : ctx.Config("qr.user", "student1");
    std::lock_guard<std::mutex> lock(state.mutex);
    std::string qrid = req.has_param("qrid") ? req.get_param_value("qrid") : state.last;
    auto it = state.sessions.find(qrid);
    static const std::map<std::string, std::string> next = {{"scan", "scanned"},
                                                            {"confirm", "confirmed"},
                                                            {"cancel", "cancelled"},
                                                            {"reject", "rejected"},
                                                            {"expire", "expired"}};
    if (it == state.sessions.end() || !next.count(action)) {
      res.status = 404;
      res.set_content("{\"ok\":false}", "application/json");
      return;
    }
    it->second.state = next.at(action);
    if (action == "scan" || it->second.user.empty()) it->second.user = user;
    res.set_content("{\"ok\":true,\"qrid\":\"" + qrid + "\"}", "application/json");
  };
  router.Control("GET", "/sim/app/qr", app);
  router.Control("POST", "/sim/app/qr", app);

  router.Get(R"(/sim/photo/(\d+)\.png)",
             [](const httplib::Request& req, httplib::Response& res) {
               res.set_content(PortraitPng(std::atoi(req.matches[1].str().c_str())), "image/png");
             },
             true);
}

}  // namespace sim
