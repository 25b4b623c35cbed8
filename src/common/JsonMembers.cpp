/*
 * Offers type-checked access to JSON members and, on top of it, parsers for three answer
 * conventions. The parsers' return value says whether the text was a usable JSON document, while
 * ok says whether the answer reports success, so callers need both. The message holds the parse
 * error in the first case and the answer's own text, if it has one, in the second.
 */
#include "common/JsonMembers.h"

#include <exception>
#include <new>

#include "common/Strings.h"

namespace common {
namespace {

// A member that is null counts as absent, and so does any member of a value that is not an object.
// The returned pointer refers into the document and is valid as long as that value is.
const rapidjson::Value* Member(const rapidjson::Value& obj, const char* key) {
  if (!obj.IsObject() || !key) return nullptr;
  auto it = obj.FindMember(key);
  if (it == obj.MemberEnd() || it->value.IsNull()) return nullptr;
  return &it->value;
}

// The start every base parser shares; the empty text is each convention's own.
bool ParseBase(const std::string& text, rapidjson::Document& doc, bool& ok, std::wstring& message,
               const wchar_t* emptyText) {
  // Both outputs are reset before anything can fail, so variables reused by the caller carry no
  // earlier success or text.
  ok = false;
  message.clear();
  if (text.empty()) {
    message = emptyText;
    return false;
  }
  return ParseDocument(text, doc, message);
}

}  // namespace

bool HasBool(const rapidjson::Value& obj, const char* key) {
  const rapidjson::Value* v = Member(obj, key);
  return v && v->IsBool();
}

bool HasNumber(const rapidjson::Value& obj, const char* key) {
  const rapidjson::Value* v = Member(obj, key);
  return v && v->IsNumber();
}

bool HasString(const rapidjson::Value& obj, const char* key) {
  const rapidjson::Value* v = Member(obj, key);
  return v && v->IsString();
}

bool HasObject(const rapidjson::Value& obj, const char* key) {
  const rapidjson::Value* v = Member(obj, key);
  return v && v->IsObject();
}

std::wstring WideMember(const rapidjson::Value& obj, const char* key) {
  if (!HasString(obj, key)) return L"";
  // Indexing by name requires an existing member in rapidjson, which HasString has just
  // established.
  const rapidjson::Value& v = obj[key];
  return common::Utf8ToWide(std::string(v.GetString(), v.GetStringLength()));
}

std::string NarrowMember(const rapidjson::Value& obj, const char* key) {
  if (!HasString(obj, key)) return "";
  const rapidjson::Value& v = obj[key];
  // Passing the length keeps text behind an embedded NUL, which a plain C string conversion would
  // cut off.
  return std::string(v.GetString(), v.GetStringLength());
}

bool ParseDocument(const std::string& text, rapidjson::Document& doc, std::wstring& error) {
  try {
    // Iterative parsing: a deeply nested answer must not exhaust the stack of a worker thread.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError()) {
      error = L"Document, parse failed!\r\n";
      return false;
    }
    // The text "null" parses without error but is refused here. An array or a bare number passes,
    // and the parsers below then find no members in it and leave ok false.
    if (doc.IsNull()) {
      error = L"document is null!\r\n";
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    error = common::AnsiToWide(e.what());
    return false;
  } catch (...) {
    error = L"unknown exception";
    return false;
  }
}

bool ParseStatusMes(const std::string& text, rapidjson::Document& doc, bool& ok, std::wstring& message) {
  if (!ParseBase(text, doc, ok, message, L"Document, parse failed sJsonData is empty !\r\n")) return false;
  // The type is tested before GetBool, which requires a boolean; "status":"true" as a string
  // therefore leaves ok false.
  ok = HasBool(doc, "status") && doc["status"].GetBool();
  if (HasString(doc, "mes")) message = WideMember(doc, "mes");
  return true;
}

bool ParseResultMsg(const std::string& text, rapidjson::Document& doc, bool& ok, std::wstring& message) {
  if (!ParseBase(text, doc, ok, message, L"Document, parse failed!\r\n")) return false;
  ok = HasBool(doc, "result") && doc["result"].GetBool();
  if (HasString(doc, "msg")) message = WideMember(doc, "msg");
  return true;
}

bool ParseResultCode(const std::string& text, rapidjson::Document& doc, bool& ok, std::wstring& message) {
  if (!ParseBase(text, doc, ok, message, L"Document, parse failed!\r\n")) return false;
  // With a missing or non-numeric result, such as true or "1", ok keeps the false set by
  // ParseBase.
  if (HasNumber(doc, "result")) {
    const rapidjson::Value& r = doc["result"];
    // Only an integral 1 counts; 1.5 or a huge number never does.
    ok = (r.IsInt64() && r.GetInt64() == 1) || (r.IsUint64() && r.GetUint64() == 1) ||
         (r.IsDouble() && r.GetDouble() == 1.0);
  }
  if (HasString(doc, "errorMsg")) message = WideMember(doc, "errorMsg");
  // Read last, so it wins when both texts are present: errorMsg "a" with mes "b" gives "b".
  if (HasString(doc, "mes")) message = WideMember(doc, "mes");
  return true;
}

}  // namespace common
