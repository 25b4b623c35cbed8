#pragma once
// A throwaway prosody XMPP server on 127.0.0.1 for IM tests: a random free port, its own
// configuration, data folder and self-signed certificate (for the domain) in a temporary folder.
// TLS is required as in production; clients trust caFile(). The fixture can freeze the server
// (SIGSTOP), thaw it, and stop and start it again on the same port with the same accounts.
// Not thread-safe: drive it from the test's thread.
#include <cstddef>
#include <set>
#include <string>
#include <sys/types.h>

#include "support/TestSupport.h"

namespace testsupport {

class ProsodyFixture {
 public:
  explicit ProsodyFixture(std::string domain = "im.tavro.test");
  ~ProsodyFixture();
  ProsodyFixture(const ProsodyFixture&) = delete;
  ProsodyFixture& operator=(const ProsodyFixture&) = delete;

  // Starts the server (a free port the first time, the same port later: clients keep it in their
  // settings, so the fixture holds it for its whole life) and waits until prosody listens on it. False with error set
  // when it did not come up.
  bool Start(std::string* error = nullptr);
  // SIGTERM, then SIGKILL after 5 s; waits for the process.
  void Stop();
  bool Restart(std::string* error = nullptr) {
    Stop();
    return Start(error);
  }
  void Freeze();  // SIGSTOP
  void Thaw();    // SIGCONT
  // The client-side ports of the connections to the server's port, from the kernel's socket
  // table; unreadOnly: only those whose bytes the server has not read yet (while frozen: a client
  // that connected and began to speak).
  std::set<int> ClientConnections(bool unreadOnly = false) const;

  // Adds an account (prosodyctl with the same configuration); works while running or stopped.
  bool RegisterUser(const std::string& user, const std::string& password);

  int port() const { return port_; }
  const std::string& domain() const { return domain_; }
  std::string caFile() const { return dir_.File("cert.pem"); }
  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0; }
  // Where prosody writes its own log (for diagnosing a failed test).
  std::string logFile() const { return dir_.File("prosody.log"); }

 private:
  bool Prepare(std::string* error);
  // Until prosody itself listens on port_; false with why set (it ended, the port was refused to
  // it, the limit) otherwise. Prosody's log is read from logStart on.
  bool WaitListening(int timeoutMs, size_t logStart, std::string* why);

  std::string domain_;
  TempDir dir_;
  int port_ = 0;
  int portHolder_ = -1;  // keeps port_ ours while the server is down
  pid_t pid_ = -1;
  bool frozen_ = false;
  bool prepared_ = false;
};

}  // namespace testsupport
