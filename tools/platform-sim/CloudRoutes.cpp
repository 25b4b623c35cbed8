// Cloud storage: a token for a logged-in user and the multipart upload store. Uploaded files are
// kept in <data dir>/uploads/<objectId>_<file name>. Config: cloud.empty_token, cloud.empty_object_id
// (the upload is stored but answered with an empty objectId).
#include <sys/stat.h>

#include <fstream>

#include "Routes.h"

namespace sim {
namespace {

struct CloudState {
  std::mutex mutex;
  std::map<std::string, int> tokens;  // token -> uid
};

std::string SafeFileName(const std::string& name) {
  std::string out;
  for (char c : name) out += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
  return out.empty() || out == "." || out == ".." ? "upload" : out;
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
    bool valid;
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      valid = state.tokens.count(req.get_param_value("_token")) > 0;
    }
    if (!valid || req.get_param_value("uploadtype") != "examkeeper") {
      res.set_content("{\"result\":false,\"msg\":\"token invalid\"}", "application/json");
      return;
    }
    if (!req.has_file("file")) {
      res.set_content("{\"result\":false,\"msg\":\"no file\"}", "application/json");
      return;
    }
    const httplib::MultipartFormData& file = req.get_file_value("file");
    std::string objectId = SimContext::RandomToken(24);
    std::string dir = ctx.dataDir + "uploads/";
    ::mkdir(dir.c_str(), 0755);
    std::ofstream(dir + objectId + "_" + SafeFileName(file.filename), std::ios::binary) << file.content;
    SimContext::Note("puid", req.has_file("puid") ? req.get_file_value("puid").content : "");
    SimContext::Note("objectId", objectId);
    if (ctx.ConfigFlag("cloud.empty_object_id")) objectId.clear();
    res.set_content("{\"result\":true,\"objectId\":\"" + objectId + "\"}", "application/json");
  });
}

}  // namespace sim
