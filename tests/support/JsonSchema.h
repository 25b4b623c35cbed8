#pragma once
// The JSON Schemas of docs/schemas/ (draft 4, RapidJSON's validator): what a page callback or a
// configuration must look like, as the integration guide publishes it.
#include <string>

namespace testsupport {

// "" when json is valid against the schema file (a path, or a name under docs/schemas/), else
// what is wrong (the keyword, the place in the document, and the schema's rule).
std::string SchemaViolation(const std::string& schema, const std::string& json);

// The schema of a page callback's argument ("CLIENT_SNAP_SHOT" -> callback-snapshot.schema.json),
// "" for a name that is not a callback.
std::string CallbackSchema(const std::string& callbackName);

}  // namespace testsupport
