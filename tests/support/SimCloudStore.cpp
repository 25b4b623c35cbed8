/*
 * Reads the simulator's list of stored uploads over HTTP and turns it into records. Looking up one
 * object fetches and parses the whole list again, so each call sees the store as it is at that
 * moment.
 */
#include "support/SimCloudStore.h"

#include <rapidjson/document.h>

namespace testsupport {

std::vector<SimCloudObject> CloudObjects(const SimFixture& sim) {
  std::vector<SimCloudObject> objects;
  rapidjson::Document doc;
  doc.Parse(sim.Get("/sim/cloud/objects").c_str());
  // A failed request yields an empty body, which does not parse, so it gives the same empty list
  // as a store without uploads.
  if (doc.HasParseError() || !doc.IsArray()) return objects;
  for (const rapidjson::Value& v : doc.GetArray()) {
    if (!v.IsObject()) continue;
    SimCloudObject o;
    auto text = [&v](const char* key) {
      return v.HasMember(key) && v[key].IsString() ? std::string(v[key].GetString(), v[key].GetStringLength())
                                                   : std::string();
    };
    o.objectId = text("objectId");
    o.filename = text("filename");
    o.puid = text("puid");
    o.path = text("path");
    if (v.HasMember("size") && v["size"].IsUint64()) o.size = v["size"].GetUint64();
    if (v.HasMember("uid") && v["uid"].IsInt()) o.uid = v["uid"].GetInt();
    objects.push_back(o);
  }
  return objects;
}

SimCloudObject CloudObject(const SimFixture& sim, const std::string& objectId) {
  for (const SimCloudObject& o : CloudObjects(sim)) {
    // An empty id matches nothing, even a record whose objectId was absent and so became "".
    if (o.objectId == objectId && !objectId.empty()) return o;
  }
  return SimCloudObject{};
}

}  // namespace testsupport
