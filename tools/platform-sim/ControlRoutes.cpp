// /sim/...: the event log, fault modes, configuration, accounts, redirect hops and an echo
// endpoint for transport tests.
//
//   GET  /sim/ping                      -> {"ok":true}
//   GET  /sim/events[?endpoint=P&since=N] -> [event, ...]; an event has seq, endpoint, method,
//        target (raw), path, query (raw), params (decoded), headers, cookie, body_size,
//        files [{name, filename, content_type, size, content (form fields only)}], fault,
//        status and notes (what the endpoint itself found, e.g. enc_expected)
//   GET  /sim/arrivals[?endpoint=P]     -> [{arrival, endpoint, method, target}, ...]: requests as
//        they were read, before any fault delay or answer (an event comes only with the answer)
//   POST /sim/events/clear              (the arrivals too)
//   POST /sim/fault   {"endpoint":P,"mode":M,"status":S,"delay_ms":D,"hops":H,"size":B,"count":C,
//                      "location":L,"format":F,"width":W,"height":H}; mode "none" removes the fault of P
//   POST /sim/faults/clear
//   POST /sim/config  {"key":"value", ...} (numbers and booleans as text; "" removes)
//   POST /sim/users   {"name","password","phone","uid","realname","schoolid","im_user","im_password"}
//   GET  /sim/loop                      -> 302 to itself (the "loop" fault leads here)
//   GET  /sim/echo[?setcookie=name=value...]  recorded like any endpoint; answers the request
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Routes.h"

namespace sim {
namespace {

std::string Text(const rapidjson::Value& v) {
  if (v.IsString()) return v.GetString();
  if (v.IsBool()) return v.GetBool() ? "1" : "0";
  if (v.IsInt64()) return std::to_string(v.GetInt64());
  if (v.IsNumber()) return std::to_string(v.GetDouble());
  return "";
}

bool ParseObject(const httplib::Request& req, httplib::Response& res, rapidjson::Document& doc) {
  doc.Parse(req.body.c_str());
  if (doc.HasParseError() || !doc.IsObject()) {
    res.status = 400;
    res.set_content("{\"ok\":false,\"error\":\"JSON object expected\"}", "application/json");
    return false;
  }
  return true;
}

void Ok(httplib::Response& res) { res.set_content("{\"ok\":true}", "application/json"); }

}  // namespace

void RegisterControlRoutes(Router& router) {
  SimContext& ctx = router.Context();
  router.Control("GET", "/sim/ping", [](const httplib::Request&, httplib::Response& res) { Ok(res); });

  router.Control("GET", "/sim/events", [&ctx](const httplib::Request& req, httplib::Response& res) {
    int64_t since = req.has_param("since") ? std::atoll(req.get_param_value("since").c_str()) : 0;
    res.set_content(ctx.EventsJson(req.get_param_value("endpoint"), since), "application/json");
  });
  router.Control("GET", "/sim/arrivals", [&ctx](const httplib::Request& req, httplib::Response& res) {
    res.set_content(ctx.ArrivalsJson(req.get_param_value("endpoint")), "application/json");
  });
  router.Control("POST", "/sim/events/clear", [&ctx](const httplib::Request&, httplib::Response& res) {
    ctx.ClearEvents();
    Ok(res);
  });

  router.Control("POST", "/sim/fault", [&ctx](const httplib::Request& req, httplib::Response& res) {
    rapidjson::Document doc;
    if (!ParseObject(req, res, doc)) return;
    if (!doc.HasMember("endpoint") || !doc["endpoint"].IsString() || !doc.HasMember("mode") ||
        !doc["mode"].IsString()) {
      res.status = 400;
      res.set_content("{\"ok\":false,\"error\":\"endpoint and mode required\"}", "application/json");
      return;
    }
    Fault f;
    f.mode = doc["mode"].GetString();
    if (doc.HasMember("status") && doc["status"].IsInt()) f.status = doc["status"].GetInt();
    if (doc.HasMember("delay_ms") && doc["delay_ms"].IsInt()) f.delayMs = doc["delay_ms"].GetInt();
    if (doc.HasMember("hops") && doc["hops"].IsInt()) f.hops = doc["hops"].GetInt();
    if (doc.HasMember("size") && doc["size"].IsUint64()) f.size = doc["size"].GetUint64();
    if (doc.HasMember("count") && doc["count"].IsInt()) f.count = doc["count"].GetInt();
    if (doc.HasMember("location") && doc["location"].IsString()) f.location = doc["location"].GetString();
    if (doc.HasMember("format") && doc["format"].IsString()) f.format = doc["format"].GetString();
    if (doc.HasMember("width") && doc["width"].IsInt64()) f.width = doc["width"].GetInt64();
    if (doc.HasMember("height") && doc["height"].IsInt64()) f.height = doc["height"].GetInt64();
    if (f.mode == "delay" && f.delayMs <= 0) f.delayMs = 1000;
    if (f.mode == "none") {
      ctx.RemoveFault(doc["endpoint"].GetString());
    } else {
      ctx.SetFault(doc["endpoint"].GetString(), f);
    }
    Ok(res);
  });
  router.Control("POST", "/sim/faults/clear", [&ctx](const httplib::Request&, httplib::Response& res) {
    ctx.ClearFaults();
    Ok(res);
  });

  router.Control("POST", "/sim/config", [&ctx](const httplib::Request& req, httplib::Response& res) {
    rapidjson::Document doc;
    if (!ParseObject(req, res, doc)) return;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) ctx.SetConfig(it->name.GetString(), Text(it->value));
    Ok(res);
  });

  router.Control("POST", "/sim/users", [&ctx](const httplib::Request& req, httplib::Response& res) {
    rapidjson::Document doc;
    if (!ParseObject(req, res, doc)) return;
    auto get = [&doc](const char* k) { return doc.HasMember(k) ? Text(doc[k]) : std::string(); };
    User u;
    u.name = get("name");
    u.password = get("password");
    u.phone = get("phone");
    u.uid = std::atoi(get("uid").c_str());
    u.realname = get("realname");
    u.schoolId = get("schoolid");
    u.imUser = get("im_user");
    u.imPassword = get("im_password");
    ctx.AddUser(u);
    Ok(res);
  });

  // Redirect chain of the "redirect" fault: hop n of "of", each setting its own cookie. Recorded,
  // so that a test sees how many hops a client followed.
  router.Get("/sim/hop", [](const httplib::Request& req, httplib::Response& res) {
    int n = std::atoi(req.get_param_value("n").c_str());
    int of = std::atoi(req.get_param_value("of").c_str());
    std::string to = req.get_param_value("to");
    res.status = 302;
    res.set_header("Set-Cookie", "sim_hop" + std::to_string(n) + "=" + std::to_string(n) + "; Path=/");
    if (n < of)
      res.set_header("Location", "/sim/hop?n=" + std::to_string(n + 1) + "&of=" + std::to_string(of) +
                                     "&to=" + httplib::detail::encode_query_param(to));
    else res.set_header("Location", to.empty() ? "/" : to);
  });

  // The endless redirect of the "loop" fault (recorded: one event per hop followed).
  Handler loop = [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "/sim/loop");
  };
  router.Get("/sim/loop", loop);
  router.Post("/sim/loop", loop);

  router.Get("/sim/echo", [](const httplib::Request& req, httplib::Response& res) {
    size_t count = req.get_param_value_count("setcookie");
    for (size_t i = 0; i < count; ++i) res.set_header("Set-Cookie", req.get_param_value("setcookie", i) + "; Path=/");
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    w.StartObject();
    w.Key("ok");
    w.Bool(true);
    w.Key("cookie");
    w.String(req.get_header_value("Cookie").c_str());
    w.Key("user_agent");
    w.String(req.get_header_value("User-Agent").c_str());
    w.EndObject();
    res.set_content(sb.GetString(), "application/json");
  });
}

}  // namespace sim
