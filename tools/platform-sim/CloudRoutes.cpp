// Cloud storage: a token for a logged-in user and the multipart upload store. Uploaded files are
// kept in <data dir>/uploads/<objectId>_<file name>, and the store remembers for each object id
// the file name, size, the uploader's user id (the token's owner) and the form's puid.
//
// Config: cloud.empty_token, cloud.empty_object_id (the upload is stored but answered with an
// empty objectId), cloud.refuse_uploads (refuse the next N uploads, "all" or "-1" every one, with
// {"result":false,"msg":"存储服务暂不可用"}; nothing is stored).
//
//   GET /sim/cloud/objects -> [{"objectId","filename","size","uid","puid","path"}, ...] in order
//   POST /sim/cloud/clear  -> forgets the objects (the files stay)
//
// Each upload's event carries the notes puid, uid, objectId (or refused=1).
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "Routes.h"

namespace sim {
namespace {

struct CloudObject {
  std::string objectId;
  std::string filename;
  size_t size = 0;
  int uid = 0;
  std::string puid;
  std::string path;
};

struct CloudState {
  std::mutex mutex;
  std::map<std::string, int> tokens;  // token -> uid
  std::vector<CloudObject> objects;
  int refusedSoFar = 0;  // uploads refused under the current cloud.refuse_uploads value
  std::string refuseSetting;
};

std::string SafeFileName(const std::string& name) {
  std::string out;
  for (char c : name) out += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
  return out.empty() || out == "." || out == ".." ? "upload" : out;
}

// Whether this upload is to be refused (cloud.refuse_uploads); counts it when so.
bool TakeRefusal(CloudState& state, const std::string& setting) {
  if (setting != state.refuseSetting) {
    state.refuseSetting = setting;
    state.refusedSoFar = 0;
  }
  if (setting.empty() || setting == "0") return false;
  if (setting == "all" || setting == "-1") return true;
  if (state.refusedSoFar >= std::atoi(setting.c_str())) return false;
  ++state.refusedSoFar;
  return true;
}

}  // namespace

void RegisterCloudRoutes(Router& router) {
  SimContext& ctx = router.Context();
  static CloudState state;

  router.Get("/api/token/uservalid", [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::optional<User> user = ctx.SessionUser(req);
    if (!user) {
      res.set_content("{\"result\":false,\"msg\":\"用户未登录\"}", "application/json");
      return;
    }
    std::string token = ctx.ConfigFlag("cloud.empty_token") ? "" : SimContext::RandomToken(32);
    SimContext::RecordSecret("cloud_token", token);
    if (!token.empty()) {
      std::lock_guard<std::mutex> lock(state.mutex);
      state.tokens[token] = user->uid;
    }
    res.set_content("{\"result\":true,\"_token\":\"" + token + "\"}", "application/json");
  });

  router.Post("/upload", [&ctx](const httplib::Request& req, httplib::Response& res) {
    int uid = 0;
    bool valid;
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      auto it = state.tokens.find(req.get_param_value("_token"));
      valid = it != state.tokens.end();
      if (valid) uid = it->second;
    }
    if (!valid || req.get_param_value("uploadtype") != "examkeeper") {
      res.set_content("{\"result\":false,\"msg\":\"token invalid\"}", "application/json");
      return;
    }
    if (!req.has_file("file")) {
      res.set_content("{\"result\":false,\"msg\":\"no file\"}", "application/json");
      return;
    }
    const std::string puid = req.has_file("puid") ? req.get_file_value("puid").content : "";
    SimContext::Note("puid", puid);
    SimContext::Note("uid", std::to_string(uid));
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      if (TakeRefusal(state, ctx.Config("cloud.refuse_uploads"))) {
        SimContext::Note("refused", "1");
        res.set_content("{\"result\":false,\"msg\":\"存储服务暂不可用\"}", "application/json");
        return;
      }
    }
    const httplib::MultipartFormData& file = req.get_file_value("file");
    CloudObject object;
    object.objectId = SimContext::RandomToken(24);
    object.filename = file.filename;
    object.size = file.content.size();
    object.uid = uid;
    object.puid = puid;
    std::string dir = ctx.dataDir + "uploads/";
    ::mkdir(dir.c_str(), 0755);
    object.path = dir + object.objectId + "_" + SafeFileName(file.filename);
    std::ofstream(object.path, std::ios::binary) << file.content;
    SimContext::Note("objectId", object.objectId);
    std::string answered = ctx.ConfigFlag("cloud.empty_object_id") ? "" : object.objectId;
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      state.objects.push_back(std::move(object));
    }
    res.set_content("{\"result\":true,\"objectId\":\"" + answered + "\"}", "application/json");
  });

  router.Control("GET", "/sim/cloud/objects", [](const httplib::Request&, httplib::Response& res) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartArray();
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      for (const CloudObject& o : state.objects) {
        w.StartObject();
        w.Key("objectId");
        w.String(o.objectId.c_str());
        w.Key("filename");
        w.String(o.filename.c_str(), static_cast<rapidjson::SizeType>(o.filename.size()));
        w.Key("size");
        w.Uint64(o.size);
        w.Key("uid");
        w.Int(o.uid);
        w.Key("puid");
        w.String(o.puid.c_str(), static_cast<rapidjson::SizeType>(o.puid.size()));
        w.Key("path");
        w.String(o.path.c_str(), static_cast<rapidjson::SizeType>(o.path.size()));
        w.EndObject();
      }
    }
    w.EndArray();
    res.set_content(buffer.GetString(), "application/json");
  });
  router.Control("POST", "/sim/cloud/clear", [](const httplib::Request&, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.objects.clear();
    res.set_content("{\"ok\":true}", "application/json");
  });
}

}  // namespace sim
