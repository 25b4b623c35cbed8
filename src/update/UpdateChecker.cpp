#include "update/UpdateChecker.h"

#include "common/Log.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "common/Version.h"
#include "platform/os/Os.h"
#include "update/CUpdateServerInterface.h"
#include "update/UpdateOffer.h"
#include "update/VersionInfo.h"

namespace update {

UpdateChecker& UpdateChecker::Instance() {
  static UpdateChecker instance(common::AnsiToWide(common::GetFileVersionString()));
  return instance;
}

UpdateChecker::UpdateChecker(std::wstring installedVersion) : installedVersion_(std::move(installedVersion)) {}

namespace {

// A server's text as it may stand in a log line: no line breaks or other controls of its own.
std::string LoggedField(const std::wstring& text) {
  std::string out = common::RemovePasswords(common::WideToAnsi(text));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

}  // namespace

std::string UpdateChecker::ServerAddress() {
  std::string host = common::Settings::Instance().GetUtf8(L"update", L"server", kDefaultServer);
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

std::string UpdateChecker::VersionQueryAddress() {
  return ServerAddress() + "/apis/apk/apkInfos.jspx?apkid=CorVantaExamClientPc";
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

void UpdateChecker::BeginCheck() {
  if (!begun_.valid()) begun_ = std::async(std::launch::async, [this] { return Check(); });
}

bool UpdateChecker::CheckForUpdate() {
  if (begun_.valid()) return begun_.get();
  return Check();
}

bool UpdateChecker::Check() {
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
  const bool newer = CompareVersions(record.version, installedVersion_) > 0;
  std::string reason;
  if (newer && !CheckUpdateOffer(record, ServerAddress(),
                                 common::Settings::Instance().GetUtf8(L"update", L"download_hosts", ""), &reason)) {
    // The updater would act on the server's words: no update.
    common::WriteLog(
        L"updateInfo.txt",
        common::FormatNarrow("func:[%s],err:[update refused: %s],name:[%s],version:[%s],url:[%s]\r\n",
                             "UpdateChecker::CheckForUpdate", reason.c_str(), LoggedField(record.name).c_str(),
                             LoggedField(record.version).c_str(), LoggedField(record.downloadUrl).c_str()));
    os::DebugOutput("update refused: " + reason + "\r\n");
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  record_ = record;
  newer_ = newer;
  return newer_;
}

UpdateRecord UpdateChecker::GetUpdateRecord() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return record_;
}

}  // namespace update
