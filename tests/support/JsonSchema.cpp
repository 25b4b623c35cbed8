#include "support/JsonSchema.h"

#include <rapidjson/document.h>
#include <rapidjson/schema.h>
#include <rapidjson/stringbuffer.h>

#include <map>

#include "support/TestSupport.h"

namespace testsupport {
std::string SchemaViolation(const std::string& schema, const std::string& json) {
  const std::string path = schema.find('/') == std::string::npos ? SourceDir() + "/docs/schemas/" + schema : schema;
  const std::string schemaText = ReadFile(path);
  rapidjson::Document schemaDoc;
  schemaDoc.Parse(schemaText.c_str());
  if (schemaDoc.HasParseError()) return "the schema " + path + " cannot be read";
  rapidjson::SchemaDocument compiled(schemaDoc);
  rapidjson::Document doc;
  doc.Parse(json.c_str(), json.size());
  if (doc.HasParseError()) return "not JSON: " + json;
  rapidjson::SchemaValidator validator(compiled);
  if (doc.Accept(validator)) return "";
  rapidjson::StringBuffer where, rule;
  validator.GetInvalidDocumentPointer().StringifyUriFragment(where);
  validator.GetInvalidSchemaPointer().StringifyUriFragment(rule);
  return std::string("fails \"") + validator.GetInvalidSchemaKeyword() + "\" at " + where.GetString() + " (schema " +
         rule.GetString() + "): " + json;
}

std::string CallbackSchema(const std::string& callbackName) {
  static const std::map<std::string, std::string> kSchemas = {
      {"CLIENT_FACE_RECOGNITION_BLINK", "callback-face-check.schema.json"},
      {"CLIENT_FACE_COLLECTION", "callback-face-monitor.schema.json"},
      {"CLIENT_WEB_LIFECYCLE", "callback-lifecycle.schema.json"},
      {"CLIENT_SNAP_SHOT", "callback-snapshot.schema.json"},
  };
  auto it = kSchemas.find(callbackName);
  return it == kSchemas.end() ? "" : it->second;
}

}  // namespace testsupport
