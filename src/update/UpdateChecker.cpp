#include "update/UpdateChecker.h"

#include "common/Settings.h"
#include "common/Strings.h"
#include "common/Version.h"
#include "platform/os/Os.h"
#include "update/CUpdateServerInterface.h"
#include "update/VersionInfo.h"

namespace update {

UpdateChecker& UpdateChecker::Instance() {
  static UpdateChecker instance(common::AnsiToWide(common::GetFileVersionString()));
  return instance;
}

UpdateChecker::UpdateChecker(std::wstring installedVersion) : installedVersion_(std::move(installedVersion)) {}

std::string UpdateChecker::VersionQueryAddress() {
  std::string host = common::Settings::Instance().GetUtf8(L"update", L"server", "http://127.0.0.1:17001");
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host + "/apis/apk/apkInfos.jspx?apkid=CorVantaExamClientPc";
}

bool UpdateChecker::FetchVersionInfo(const std::string& address, UpdateRecord& record, std::wstring& error) {
  const std::string userAgent = common::FormatNarrow("corvanta_exam_%s", common::GetFileVersionString().c_str());
  std::string body, transportError;
  if (!CUpdateServerInterface::CurlGetRequest(address, "", userAgent, body, transportError)) {
    error = common::AnsiToWide(transportError);
    return false;
  }
  return ParseVersionInfo(body, record, error);
}

bool UpdateChecker::CheckForUpdate() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    newer_ = false;
    record_ = UpdateRecord{};
  }
  UpdateRecord record;
  std::wstring error;
  if (!FetchVersionInfo(VersionQueryAddress(), record, error)) {
    os::DebugOutput(common::WideToAnsi(error) + "\r\n");
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  record_ = record;
  newer_ = CompareVersions(record.version, installedVersion_) > 0;
  return newer_;
}

UpdateRecord UpdateChecker::GetUpdateRecord() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return record_;
}

}  // namespace update
