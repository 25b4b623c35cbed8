#pragma once
// The version check: asks the application-information service for this client's package
// description and compares its version with the installed one. The process's one instance is
// made on first use (thread-safe) and lives until exit; the check runs once per start, begun on a
// thread of its own at the program's start (BeginCheck) so that its round trip overlaps the Qt
// and desktop set-up, and CheckForUpdate on the GUI thread then waits for at most the transfer
// limit. Every failure counts as "no update": its
// text goes to the debug output (a transport failure also to updateInfo.txt), the candidate sees
// nothing.
//
// The service's host is the setting [update] server (default https://127.0.0.1:17002); path and
// query are fixed. Redirects stay on that host (CUpdateServerInterface). A newer version is
// offered only when the updater may be given it (CheckUpdateOffer: no separator or control
// character in name, version and download address, a version that parses, a download address
// that is https on the server's host or on one of [update] download_hosts); a refused offer is
// "no update" with a line in updateInfo.txt.
#include <future>
#include <mutex>
#include <string>

#include "update/UpdateRecord.h"

namespace update {

class UpdateChecker {
 public:
  static UpdateChecker& Instance();

  // installedVersion: what the running program reports (the instance uses the compiled-in
  // file version; an empty one makes every announced version newer).
  explicit UpdateChecker(std::wstring installedVersion);

  // The next CheckForUpdate's query, begun now on a thread of its own (a second call before that
  // CheckForUpdate does nothing).
  void BeginCheck();
  // True when the service announces a newer version than the installed one: the begun query's
  // answer, waited for, else a query made here.
  bool CheckForUpdate();
  UpdateRecord GetUpdateRecord() const;
  const std::wstring& InstalledVersion() const { return installedVersion_; }

  // One request to address and the parse of its answer. error: the transport's text (from the
  // narrow encoding) or the parser's.
  static bool FetchVersionInfo(const std::string& address, UpdateRecord& record, std::wstring& error);
  static constexpr const char* kDefaultServer = "https://127.0.0.1:17002";
  // [update] server without a trailing "/".
  static std::string ServerAddress();
  // ServerAddress() + "/apis/apk/apkInfos.jspx?apkid=CorVantaExamClientPc".
  static std::string VersionQueryAddress();

 private:
  bool Check();

  const std::wstring installedVersion_;
  std::future<bool> begun_;  // GUI thread only
  mutable std::mutex mutex_;
  UpdateRecord record_;
  bool newer_ = false;
};

}  // namespace update
