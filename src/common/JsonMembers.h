#pragma once
// The pieces every server-answer parser is made of: typed member tests and the three base
// parsers, one per answer convention of the servers. Public so that parsers elsewhere (IM command
// messages, version answers) read JSON exactly the same way. Stateless; any thread; never throw.
#include <rapidjson/document.h>
#include <string>

namespace common {

// True only when obj is an object holding key with the stated type (null never passes).
bool HasBool(const rapidjson::Value& obj, const char* key);
bool HasNumber(const rapidjson::Value& obj, const char* key);
bool HasString(const rapidjson::Value& obj, const char* key);
bool HasObject(const rapidjson::Value& obj, const char* key);

// Parses text into doc. True when doc holds a non-null root; otherwise false with message set to
// the reason. ok says whether the server reported success; message is cleared first.
//   ParseStatusMes:  ok = "status" is true;      message = "mes"
//   ParseResultMsg:  ok = "result" is true;      message = "msg"
//   ParseResultCode: ok = "result" is number 1;  message = "errorMsg", then "mes" (later wins)
bool ParseStatusMes(const std::string& text, rapidjson::Document& doc, bool& ok, std::wstring& message);
bool ParseResultMsg(const std::string& text, rapidjson::Document& doc, bool& ok, std::wstring& message);
bool ParseResultCode(const std::string& text, rapidjson::Document& doc, bool& ok, std::wstring& message);

// The shared first step: "Document, parse failed!\r\n" for invalid JSON, "document is null!\r\n"
// for a null root, the exception's text for an allocation failure. An empty text counts as
// invalid JSON here; callers give empty answers their own text first.
bool ParseDocument(const std::string& text, rapidjson::Document& doc, std::wstring& error);

// String member as UTF-16 / as stored; "" when absent or not a string.
std::wstring WideMember(const rapidjson::Value& obj, const char* key);
std::string NarrowMember(const rapidjson::Value& obj, const char* key);

}  // namespace common
