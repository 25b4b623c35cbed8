/*
 * Holds the helpers that the fixtures and tests build on: temporary folders, whole-file access,
 * polling and a port that refuses connections. Reads and writes do not report failure: a file that
 * cannot be opened reads as "". Only TempDir throws, when its folder cannot be made.
 */
#include "support/TestSupport.h"

#include <rapidjson/document.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <cstdlib>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "common/Paths.h"
#include "common/Strings.h"
#include "platform/os/Os.h"

namespace testsupport {

TempDir::TempDir() {
  std::string base = os::GetEnv("TMPDIR");
  if (base.empty()) base = "/tmp";
  std::string tmpl = base + "/tavro-test-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so tmpl holds the real folder name afterwards.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl + "/";
}

TempDir::~TempDir() {
  if (os::GetEnv("TAVRO_KEEP_TEMP") == "1") return;
  common::DeleteDirTree(wpath(), true);
}

std::wstring TempDir::wpath() const { return common::Utf8ToWide(path_); }

void RecordSecret(const std::string& kind, const std::string& value) {
  std::string file = os::GetEnv("TAVRO_SECRETS_FILE");
  if (file.empty() || value.empty()) return;
  std::ofstream(file, std::ios::app) << kind << '\t' << value << '\n';
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string ReadAllFiles(const std::string& folder) {
  std::string all;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      // folder must end with "/", as the name is appended directly. The files come in readdir's
      // order, which is not sorted.
      if (e->d_name[0] != '.') all += ReadFile(folder + e->d_name);
    }
    ::closedir(d);
  }
  return all;
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    // Checks once more after the deadline, so a condition that became true during the last sleep
    // still counts.
    if (std::chrono::steady_clock::now() > deadline) return condition();
    // Qt events are processed only on the application object's thread; on other threads, or
    // without an application, the loop just sleeps between checks.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string SourceDir() { return os::GetEnv("TAVRO_SOURCE_DIR"); }

std::string BinDir() {
  std::string m = os::ModulePath();
  // Keeps the last slash: "/a/b/test" gives "/a/b/". Without a slash, npos + 1 wraps to 0 and the
  // result is "".
  return m.substr(0, m.rfind('/') + 1);
}

std::string JsonMember(const std::string& json, const char* key) {
  rapidjson::Document doc;
  doc.Parse(json.c_str());
  if (!doc.IsObject() || !doc.HasMember(key)) return "<missing>";
  const rapidjson::Value& v = doc[key];
  if (v.IsString()) return std::string(v.GetString(), v.GetStringLength());
  // An integer outside the range of int falls through to "<other>".
  if (v.IsInt()) return std::to_string(v.GetInt());
  if (v.IsBool()) return v.GetBool() ? "true" : "false";
  return "<other>";
}

RefusingPort::RefusingPort() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  // The port in the address is 0, so bind lets the kernel choose a free one and getsockname reads
  // it back. If any step fails, port_ stays -1. The socket stays open until the destructor, which
  // keeps the port taken.
  if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port_ = ntohs(a.sin_port);
}

RefusingPort::~RefusingPort() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace testsupport
