/*
 * Decides whether an announced update may go to the updater, which receives its fields joined by
 * "|". CheckUpdateOffer tests the texts first, then the form of the version, then where the
 * download comes from, and the first test that fails sets the reason. Nothing is kept between
 * calls.
 */
#include "update/UpdateOffer.h"

#include <algorithm>
#include <cctype>

#include "common/Strings.h"

namespace update {
namespace {

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, so each byte is taken as unsigned
  // char first.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The separator, C0 and C1 controls, DEL, and the line and paragraph separators.
bool HasForbidden(const std::wstring& text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) {
    return c == L'|' || c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
  });
}

bool VersionParses(const std::wstring& version) {
  int parts = 0;
  size_t start = 0;
  for (;;) {
    size_t dot = version.find(L'.', start);
    std::wstring part = version.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start);
    // At most nine digits keep a part within 32 bits (999999999). An empty part fails too, so
    // "1..2" and "4.0." are refused.
    if (part.empty() || part.size() > 9 ||
        !std::all_of(part.begin(), part.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
      return false;
    if (++parts > 4) return false;
    if (dot == std::wstring::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

bool CheckUpdateOffer(const UpdateRecord& record, const std::string& serverAddress, const std::string& allowedHosts,
                      std::string* reason) {
  const struct {
    const char* name;
    const std::wstring& value;
  } fields[] = {{"name", record.name}, {"version", record.version}, {"downloadurl", record.downloadUrl}};
  for (const auto& f : fields) {
    if (f.value.empty()) {
      *reason = std::string(f.name) + " is empty";
      return false;
    }
    if (HasForbidden(f.value)) {
      *reason = std::string(f.name) + " holds the separator or a control character";
      return false;
    }
  }
  if (!VersionParses(record.version)) {
    *reason = "version is not one to four dot-separated numbers";
    return false;
  }
  std::string scheme;
  const std::string host = HostOfAddress(common::WideToUtf8(record.downloadUrl), &scheme);
  if (host.empty() || scheme != "https") {
    *reason = "downloadurl is not an https address";
    return false;
  }
  // The server's own host needs no entry in allowedHosts.
  if (host == HostOfAddress(serverAddress)) return true;
  size_t start = 0;
  // With "a.cn, B.cn" the passes start at 0 and 5 and compare "a.cn" and "b.cn"; start then
  // becomes 11, past the size of 10, and the loop ends. An empty list takes one pass, whose empty
  // entry is skipped.
  while (start <= allowedHosts.size()) {
    size_t comma = allowedHosts.find(',', start);
    if (comma == std::string::npos) comma = allowedHosts.size();
    const std::string allowed = Lower(Trim(allowedHosts.substr(start, comma - start)));
    if (!allowed.empty() && allowed == host) return true;
    start = comma + 1;
  }
  *reason = "downloadurl is not on the update server's host nor on an allowed one";
  return false;
}

}  // namespace update
