// /sim/proctor/...: the proctor console. Sends command messages through the IM server to a
// candidate's IM account, as a proctor would.
//
//   POST /sim/proctor/send  {"to":"im10001","action":"CMD_APP_ALERT","ts":1700000000000,
//                            "attributes":{"alertData":"{...}"}}
//        ts is optional (now); -> {"ok":true} or 400/502 {"ok":false,"error":"..."}
//
// The IM server and the proctor's account come from the configuration (--config or /sim/config):
// im.host (127.0.0.1), im.port (5222), im.domain (localhost), im.proctor_user (proctor),
// im.proctor_password, im.ca_file (the IM server's certificate), im.require_tls (1).
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <memory>
#include <mutex>

#include "Routes.h"
#include "tools/platform-sim/Proctor.h"

namespace sim {
namespace {

void Answer(httplib::Response& res, int status, const std::string& error) {
  res.status = status;
  if (error.empty()) {
    res.set_content("{\"ok\":true}", "application/json");
    return;
  }
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  w.Key("ok");
  w.Bool(false);
  w.Key("error");
  w.String(error.c_str(), static_cast<rapidjson::SizeType>(error.size()));
  w.EndObject();
  res.set_content(buffer.GetString(), "application/json");
}

ProctorOptions OptionsFrom(const SimContext& ctx) {
  ProctorOptions o;
  o.host = ctx.Config("im.host", "127.0.0.1");
  o.port = std::atoi(ctx.Config("im.port", "5222").c_str());
  o.domain = ctx.Config("im.domain", "localhost");
  o.user = ctx.Config("im.proctor_user", "proctor");
  o.password = ctx.Config("im.proctor_password", "");
  o.caFile = ctx.Config("im.ca_file", "");
  o.requireTls = ctx.Config("im.require_tls", "1") != "0";
  return o;
}

bool SameOptions(const ProctorOptions& a, const ProctorOptions& b) {
  return a.host == b.host && a.port == b.port && a.domain == b.domain && a.user == b.user && a.password == b.password &&
         a.caFile == b.caFile && a.requireTls == b.requireTls;
}

// One proctor connection, replaced when the configuration changes.
struct Console {
  std::mutex mutex;
  std::unique_ptr<Proctor> proctor;
  ProctorOptions options;
};

}  // namespace

void RegisterProctorRoutes(Router& router) {
  SimContext& ctx = router.Context();
  auto console = std::make_shared<Console>();
  router.Control("POST", "/sim/proctor/send", [&ctx, console](const httplib::Request& req, httplib::Response& res) {
    rapidjson::Document doc;
    doc.Parse(req.body.c_str(), req.body.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("to") || !doc["to"].IsString() ||
        !doc.HasMember("action") || !doc["action"].IsString() || doc["to"].GetStringLength() == 0 ||
        doc["action"].GetStringLength() == 0) {
      Answer(res, 400, "JSON object with non-empty \"to\" and \"action\" expected");
      return;
    }
    Proctor::Attributes attributes;
    if (doc.HasMember("attributes")) {
      if (!doc["attributes"].IsObject()) {
        Answer(res, 400, "\"attributes\" must be an object of strings");
        return;
      }
      for (auto& m : doc["attributes"].GetObject()) {
        if (!m.value.IsString()) {
          Answer(res, 400, "\"attributes\" must be an object of strings");
          return;
        }
        attributes.emplace_back(std::string(m.name.GetString(), m.name.GetStringLength()),
                                std::string(m.value.GetString(), m.value.GetStringLength()));
      }
    }
    std::optional<int64_t> ts;
    if (doc.HasMember("ts")) {
      if (!doc["ts"].IsInt64()) {
        Answer(res, 400, "\"ts\" must be an integer (milliseconds)");
        return;
      }
      ts = doc["ts"].GetInt64();
    }
    ProctorOptions options = OptionsFrom(ctx);
    std::lock_guard<std::mutex> lock(console->mutex);
    if (!console->proctor || !SameOptions(options, console->options)) {
      console->proctor = std::make_unique<Proctor>(options);
      console->options = options;
    }
    std::string error;
    if (!console->proctor->SendCommand(doc["to"].GetString(), doc["action"].GetString(), attributes, ts, &error)) {
      Answer(res, 502, error);
      return;
    }
    Answer(res, 200, "");
  });
}

}  // namespace sim
