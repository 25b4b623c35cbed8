#include "support/ProsodyFixture.h"

#include <fstream>
#include <set>
#include <sstream>

#include <arpa/inet.h>
#include <cerrno>
#include <sys/stat.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {
namespace {

int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in addr {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

// posix_spawn with stdin from /dev/null and stdout/stderr appended to outFile.
pid_t SpawnTo(const std::vector<std::string>& args, const std::string& outFile) {
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, copy[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// The server dies with the test process, even when the test crashes before its fixture stops it.
pid_t SpawnServer(const std::vector<std::string>& args, const std::string& outFile) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);
  int in = ::open("/dev/null", O_RDONLY);
  int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (in >= 0) ::dup2(in, 0);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
  }
  ::execve(copy[0].c_str(), argv.data(), environ);
  ::_exit(127);
}

int RunTo(const std::vector<std::string>& args, const std::string& outFile) {
  pid_t pid = SpawnTo(args, outFile);
  if (pid < 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProsodyFixture::ProsodyFixture(std::string domain) : domain_(std::move(domain)) {}

ProsodyFixture::~ProsodyFixture() { Stop(); }

bool ProsodyFixture::Prepare(std::string* error) {
  if (prepared_) return true;
  port_ = FreePort();
  if (port_ == 0) {
    if (error) *error = "no free port";
    return false;
  }
  std::string d = dir_.path();
  ::mkdir((d + "data").c_str(), 0755);
  int rc = RunTo({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                  "-nodes", "-days", "2", "-subj", "/CN=" + domain_, "-addext", "subjectAltName=DNS:" + domain_,
                  "-keyout", d + "key.pem", "-out", d + "cert.pem"},
                 d + "openssl.txt");
  if (rc != 0) {
    if (error) *error = "openssl could not make the certificate: " + ReadFile(d + "openssl.txt");
    return false;
  }
  // Loopback only, no server-to-server, no HTTP; plain internal storage so prosodyctl can add
  // accounts; TLS required for clients as in production.
  std::string config =
      "run_as_root = true\n"
      "daemonize = false\n"
      "pidfile = \"" + d + "prosody.pid\"\n"
      "data_path = \"" + d + "data\"\n"
      "certificates = \"" + d + "\"\n"
      "interfaces = { \"127.0.0.1\" }\n"
      "local_interfaces = { \"127.0.0.1\" }\n"
      "c2s_ports = { " + std::to_string(port_) + " }\n"
      "c2s_direct_tls_ports = { }\n"
      "s2s_ports = { }\n"
      "http_ports = { }\n"
      "https_ports = { }\n"
      "log = { debug = \"" + d + "prosody.log\" }\n"
      "authentication = \"internal_plain\"\n"
      "storage = \"internal\"\n"
      "modules_enabled = { \"roster\"; \"saslauth\"; \"tls\"; \"ping\"; \"disco\"; \"offline\"; \"posix\" }\n"
      "modules_disabled = { \"s2s\"; \"admin_socket\" }\n"
      "c2s_require_encryption = true\n"
      "ssl = { key = \"" + d + "key.pem\"; certificate = \"" + d + "cert.pem\" }\n"
      "VirtualHost \"" + domain_ + "\"\n";
  WriteFile(d + "prosody.cfg.lua", config);
  prepared_ = true;
  return true;
}

bool ProsodyFixture::Start(std::string* error) {
  if (pid_ > 0) return true;
  if (!Prepare(error)) return false;
  pid_ = SpawnServer({"/usr/bin/prosody", "--config", dir_.File("prosody.cfg.lua")}, dir_.File("out.txt"));
  if (pid_ < 0) {
    if (error) *error = "prosody could not be started";
    return false;
  }
  if (!WaitListening(15000)) {
    if (error) *error = "prosody did not listen on port " + std::to_string(port_) + ": " + ReadFile(dir_.File("out.txt"));
    Stop();
    return false;
  }
  return true;
}

bool ProsodyFixture::WaitListening(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void ProsodyFixture::Stop() {
  if (pid_ <= 0) return;
  if (frozen_) Thaw();
  ::kill(pid_, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
}

void ProsodyFixture::Freeze() {
  if (pid_ > 0 && ::kill(pid_, SIGSTOP) == 0) frozen_ = true;
}

void ProsodyFixture::Thaw() {
  if (pid_ > 0 && ::kill(pid_, SIGCONT) == 0) frozen_ = false;
}

std::set<int> ProsodyFixture::ClientConnections(bool unreadOnly) const {
  std::set<int> ports;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      // "sl local_address rem_address st tx_queue:rx_queue ...", addresses as HEX:PORT.
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues;
      if (!(fields >> slot >> local >> remote >> state >> queues)) continue;
      size_t colon = local.rfind(':');
      size_t remoteColon = remote.rfind(':');
      size_t queueColon = queues.find(':');
      if (colon == std::string::npos || remoteColon == std::string::npos || queueColon == std::string::npos)
        continue;
      int localPort = static_cast<int>(std::stoul(local.substr(colon + 1), nullptr, 16));
      int remotePort = static_cast<int>(std::stoul(remote.substr(remoteColon + 1), nullptr, 16));
      unsigned long unread = std::stoul(queues.substr(queueColon + 1), nullptr, 16);
      if (localPort == port_ && state == "01" && (!unreadOnly || unread > 0)) ports.insert(remotePort);
    }
  }
  return ports;
}

bool ProsodyFixture::RegisterUser(const std::string& user, const std::string& password) {
  RecordSecret("im_password", password);
  if (!Prepare(nullptr)) return false;
  return RunTo({"/usr/bin/prosodyctl", "--config", dir_.File("prosody.cfg.lua"), "register", user, domain_, password},
               dir_.File("prosodyctl.txt")) == 0;
}

}  // namespace testsupport
