#include "update/VersionInfo.h"

#include <cerrno>
#include <climits>
#include <cwchar>

#include "common/JsonMembers.h"
#include "common/Strings.h"

namespace update {
namespace {

using common::HasNumber;
using common::HasObject;
using common::HasString;

// A number member as a 32-bit integer: integers in range as they are, fractions cut, anything
// outside the range 0 (a server cannot make the conversion undefined).
int32_t Int32Of(const rapidjson::Value& v) {
  if (v.IsInt()) return v.GetInt();
  if (v.IsInt64() || v.IsUint64() || v.IsUint()) return 0;
  double d = v.GetDouble();
  if (d > -2147483649.0 && d < 2147483648.0) return static_cast<int32_t>(d);
  return 0;
}

void ReadInt(const rapidjson::Value& obj, const char* key, int32_t& field) {
  if (HasNumber(obj, key)) field = Int32Of(obj[key]);
}

void ReadText(const rapidjson::Value& obj, const char* key, std::wstring& field) {
  if (HasString(obj, key)) field = common::Utf8ToWide(std::string(obj[key].GetString(), obj[key].GetStringLength()));
}

// The text before the first "." becomes the part and the rest stays; without a "." the whole
// text is the part and stays as it is, so a shorter version repeats its last part.
std::wstring TakePart(std::wstring& version) {
  size_t dot = version.find(L'.');
  if (dot == std::wstring::npos) return version;
  std::wstring part = version.substr(0, dot);
  version.erase(0, dot + 1);
  return part;
}

// atoi of the part: leading blanks, a sign, leading decimal digits; 0 without digits. A value
// beyond the int range is clamped (atoi itself would be undefined there).
long long PartValue(const std::wstring& part) {
  errno = 0;
  long long v = std::wcstoll(part.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return v;
}

}  // namespace

bool ParseVersionInfo(const std::string& answer, UpdateRecord& record, std::wstring& error) {
  error.clear();
  if (answer.empty()) {
    error = L"Document, parse failed sJsonData is empty !\r\n";
    return false;
  }
  rapidjson::Document doc;
  if (!common::ParseDocument(answer, doc, error)) {
    if (error.size() > 260) error.resize(260);  // an exception's text, as the error buffer held it
    return false;
  }
  // Only an integral 1 is success (1.5 is not).
  bool ok = HasNumber(doc, "result") &&
            (doc["result"].IsInt() ? doc["result"].GetInt() == 1 : doc["result"].GetDouble() == 1.0);
  if (HasString(doc, "mes")) ReadText(doc, "mes", error);
  if (!ok) {
    // A refusal without a message still needs a reason for the log.
    if (error.empty()) error = L"服务器返回数据异常";
    return false;
  }
  if (!HasObject(doc, "msg")) {
    error = L"object msg is not exist!";
    return false;
  }
  const rapidjson::Value& msg = doc["msg"];
  if (!HasObject(msg, "apkInfo")) {
    error = L"object apkInfo is not exist!";
    return false;
  }
  const rapidjson::Value& info = msg["apkInfo"];
  ReadInt(info, "isForcedTooltip", record.isForcedTooltip);
  ReadText(info, "showedversion", record.showedVersion);
  ReadInt(info, "needTooltip", record.needTooltip);
  ReadText(info, "downloadurl", record.downloadUrl);
  ReadText(info, "name", record.name);
  ReadText(info, "tooltipUrl", record.tooltipUrl);
  ReadInt(info, "isForcedUpdate", record.isForcedUpdate);
  ReadText(info, "apkId", record.apkId);
  ReadText(info, "message", record.message);
  ReadText(info, "type", record.type);
  ReadInt(info, "downNum", record.downNum);
  ReadText(info, "version", record.version);
  return true;
}

int CompareVersions(const std::wstring& serverVersion, const std::wstring& installedVersion) {
  if (installedVersion.empty()) return 1;
  std::wstring server = serverVersion, installed = installedVersion;
  for (int pass = 0; pass < 4; ++pass) {
    long long s = PartValue(TakePart(server));
    long long i = PartValue(TakePart(installed));
    if (s > i) return 1;
    if (s < i) return -1;
  }
  return 0;
}

}  // namespace update
