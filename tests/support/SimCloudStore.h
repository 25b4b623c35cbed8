#pragma once
// What the simulator's cloud store holds (GET /sim/cloud/objects), oldest upload first.
#include <string>
#include <vector>

#include "support/SimFixture.h"

namespace testsupport {

struct SimCloudObject {
  std::string objectId;
  std::string filename;  // as the client named the file part
  size_t size = 0;
  int uid = 0;       // the user the upload token was issued to
  std::string puid;  // the form's puid field
  std::string path;  // the stored copy
};

std::vector<SimCloudObject> CloudObjects(const SimFixture& sim);
// The object with that id, or an empty record (objectId "") when the store has none.
SimCloudObject CloudObject(const SimFixture& sim, const std::string& objectId);

}  // namespace testsupport
