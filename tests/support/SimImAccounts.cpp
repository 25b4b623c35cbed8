/*
 * Reads the simulator's user list over HTTP and registers each user's IM name and password with
 * the prosody fixture, stopping at the first failure.
 */
#include "support/SimImAccounts.h"

#include <rapidjson/document.h>

#include "support/ProsodyFixture.h"
#include "support/SimFixture.h"

namespace testsupport {

bool RegisterSimImAccounts(const SimFixture& sim, ProsodyFixture& server, std::string* error) {
  int status = 0;
  std::string body = sim.Get("/sim/users", &status);
  rapidjson::Document doc;
  doc.Parse(body.c_str());
  if (status != 200 || doc.HasParseError() || !doc.IsArray()) {
    if (error) *error = "cannot read the simulator's users: " + body;
    return false;
  }
  for (const auto& user : doc.GetArray()) {
    // Users without both IM strings are skipped, not treated as errors; so are empty names.
    if (!user.IsObject() || !user.HasMember("im_user") || !user["im_user"].IsString() ||
        !user.HasMember("im_password") || !user["im_password"].IsString())
      continue;
    std::string name = user["im_user"].GetString(), password = user["im_password"].GetString();
    if (name.empty()) continue;
    if (!server.RegisterUser(name, password)) {
      if (error) *error = "prosodyctl could not register " + name;
      // Accounts registered before this one stay on the server.
      return false;
    }
  }
  return true;
}

}  // namespace testsupport
