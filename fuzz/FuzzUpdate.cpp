// The version service's answer, the version comparison it feeds, and the checks an announced
// update passes before the updater is given it.
#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "common/Strings.h"
#include "update/UpdateOffer.h"
#include "update/UpdaterLaunch.h"
#include "update/VersionInfo.h"

TAVRO_FUZZ_TARGET(version_info) {
  update::UpdateRecord record;
  std::wstring error;
  if (update::ParseVersionInfo(input, record, error)) {
    update::CompareVersions(record.version, L"4.0.0.24651");
    update::CompareVersions(L"4.0.0.24651", record.version);
    update::CompareVersions(record.version, record.showedVersion);
  }
}

namespace {

std::vector<std::string> SplitFields(const std::string& input, size_t count) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (fields.size() + 1 < count) {
    const size_t nul = input.find('\0', start);
    if (nul == std::string::npos) break;
    fields.push_back(input.substr(start, nul - start));
    start = nul + 1;
  }
  fields.push_back(start <= input.size() ? input.substr(start) : std::string());
  fields.resize(count);
  return fields;
}

std::string LowerAscii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The host libcurl (what a downloader uses) reads from the address; "" when it reads none.
std::string CurlHost(const std::string& address) {
  CURLU* url = curl_url();
  std::string host;
  char* part = nullptr;
  if (curl_url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_HOST, &part, 0) == CURLUE_OK && part)
    host = part;
  curl_free(part);
  curl_url_cleanup(url);
  return LowerAscii(host);
}

}  // namespace

// Five NUL-separated fields: name, version, download address (the server's answer), the version
// service's address and the allowed download hosts (the installation's settings).
TAVRO_FUZZ_TARGET(update_offer) {
  const std::vector<std::string> f = SplitFields(input, 5);
  update::UpdateRecord record;
  record.name = common::Utf8ToWide(f[0]);
  record.version = common::Utf8ToWide(f[1]);
  record.downloadUrl = common::Utf8ToWide(f[2]);
  const std::string& server = f[3];
  const std::string& allowed = f[4];

  std::string scheme;
  const std::string host = update::HostOfAddress(f[2], &scheme);
  if (!host.empty()) {
    if (scheme != "http" && scheme != "https") std::abort();
    if (host != LowerAscii(host)) std::abort();
    // Where both read a host, it is the same one: otherwise the check would pass one host and
    // the download go to another. libcurl writes address literals in a form of its own
    // ("[::0]" as "[::]"), so our host goes through it too.
    const std::string other = CurlHost(f[2]);
    if (!other.empty() && other != CurlHost("https://" + host + "/")) std::abort();
  }

  std::string reason;
  if (!update::CheckUpdateOffer(record, server, allowed, &reason)) {
    if (reason.empty()) std::abort();  // a refusal says why
    return;
  }
  // Accepted: the updater's one argument splits into exactly the three fields and the program.
  const std::wstring argument = update::UpdaterArgument(record.name, record.version, record.downloadUrl);
  const std::wstring expected = record.name + L"|" + record.version + L"|" + record.downloadUrl + L"|";
  if (argument.compare(0, expected.size(), expected) != 0) std::abort();
  if (std::count(expected.begin(), expected.end(), L'|') != 3) std::abort();
  for (wchar_t c : expected)
    if (c < 0x20 || c == 0x7F) std::abort();
  const std::string downloadHost = update::HostOfAddress(common::WideToUtf8(record.downloadUrl), &scheme);
  if (scheme != "https" || downloadHost.empty()) std::abort();
}
