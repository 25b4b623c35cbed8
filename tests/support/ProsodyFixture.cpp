#include "support/ProsodyFixture.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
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

// A loopback port bound (not listening) with SO_REUSEADDR, held for the fixture's life: a
// connection to it is refused while the server is down, prosody (which binds with SO_REUSEADDR)
// can still listen on it, and nobody else gets it meanwhile: not another test's bind, not a
// client's ephemeral port (a client reconnecting to a dead local port can otherwise connect to
// itself on that very port). Returns the port, 0 on failure.
int HoldPort(int* holder) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return 0;
  }
  *holder = fd;
  return ntohs(addr.sin_port);
}

struct SocketEntry {
  std::string state;  // the kernel's state code: "0A" listening, "01" established, "06" time-wait...
  unsigned long inode = 0;
  int remotePort = 0;
  unsigned long unread = 0;
};

// The IPv4 sockets bound to 127.0.0.1:port (or the wildcard), from the kernel's socket table.
std::vector<SocketEntry> SocketsOnPort(int port) {
  std::vector<SocketEntry> found;
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode"
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmit, uid, timeout;
    unsigned long inode = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmit >> uid >> timeout >> inode))
      continue;
    size_t colon = local.rfind(':'), remoteColon = remote.rfind(':'), queueColon = queues.find(':');
    if (colon == std::string::npos || remoteColon == std::string::npos || queueColon == std::string::npos) continue;
    if (static_cast<int>(std::stoul(local.substr(colon + 1), nullptr, 16)) != port) continue;
    SocketEntry e;
    e.state = state;
    e.inode = inode;
    e.remotePort = static_cast<int>(std::stoul(remote.substr(remoteColon + 1), nullptr, 16));
    e.unread = std::stoul(queues.substr(queueColon + 1), nullptr, 16);
    found.push_back(e);
  }
  return found;
}

// The pid and name of the process holding socket inode, "" when none is found (a time-wait socket
// belongs to nobody).
std::string SocketOwner(unsigned long inode) {
  const std::string link = "socket:[" + std::to_string(inode) + "]";
  std::error_code ec;
  for (auto& p : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = p.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code fdEc;
    for (auto& fd : std::filesystem::directory_iterator(p.path() / "fd", fdEc)) {
      std::error_code linkEc;
      if (std::filesystem::read_symlink(fd.path(), linkEc).string() == link) {
        std::string comm = ReadFile(p.path().string() + "/comm");
        while (!comm.empty() && comm.back() == '\n') comm.pop_back();
        return pid + " (" + comm + ")";
      }
    }
  }
  return "";
}

bool HasSocket(pid_t pid, unsigned long inode) {
  const std::string link = "socket:[" + std::to_string(inode) + "]";
  std::error_code ec;
  for (auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code linkEc;
    if (std::filesystem::read_symlink(fd.path(), linkEc).string() == link) return true;
  }
  return false;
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

ProsodyFixture::~ProsodyFixture() {
  Stop();
  if (portHolder_ >= 0) ::close(portHolder_);
}

bool ProsodyFixture::Prepare(std::string* error) {
  if (prepared_) return true;
  port_ = HoldPort(&portHolder_);
  if (port_ == 0) {
    if (error) *error = "no free port: " + std::string(std::strerror(errno));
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
      "pidfile = \"" +
      d +
      "prosody.pid\"\n"
      "data_path = \"" +
      d +
      "data\"\n"
      "certificates = \"" +
      d +
      "\"\n"
      "interfaces = { \"127.0.0.1\" }\n"
      "local_interfaces = { \"127.0.0.1\" }\n"
      "c2s_ports = { " +
      std::to_string(port_) +
      " }\n"
      "c2s_direct_tls_ports = { }\n"
      "s2s_ports = { }\n"
      "http_ports = { }\n"
      "https_ports = { }\n"
      "log = { debug = \"" +
      d +
      "prosody.log\" }\n"
      "authentication = \"internal_plain\"\n"
      "storage = \"internal\"\n"
      "modules_enabled = { \"roster\"; \"saslauth\"; \"tls\"; \"ping\"; \"disco\"; \"offline\"; \"posix\" }\n"
      "modules_disabled = { \"s2s\"; \"admin_socket\" }\n"
      "c2s_require_encryption = true\n"
      "ssl = { key = \"" +
      d + "key.pem\"; certificate = \"" + d +
      "cert.pem\" }\n"
      "VirtualHost \"" +
      domain_ + "\"\n";
  WriteFile(d + "prosody.cfg.lua", config);
  prepared_ = true;
  return true;
}

bool ProsodyFixture::Start(std::string* error) {
  if (pid_ > 0) return true;
  if (!Prepare(error)) return false;
  const size_t logStart = ReadFile(logFile()).size();
  pid_ = SpawnServer({"/usr/bin/prosody", "--config", dir_.File("prosody.cfg.lua")}, dir_.File("out.txt"));
  if (pid_ < 0) {
    if (error) *error = "prosody could not be started";
    return false;
  }
  // Each way out of the wait is an event (listening, a refused port, the server gone); the limit
  // is for a heavily loaded machine, where prosody's start alone has taken several seconds.
  std::string why;
  if (!WaitListening(60000, logStart, &why)) {
    if (error)
      *error = "prosody did not listen on port " + std::to_string(port_) + ": " + why + "\n" +
               ReadFile(dir_.File("out.txt"));
    Stop();
    return false;
  }
  return true;
}

bool ProsodyFixture::WaitListening(int timeoutMs, size_t logStart, std::string* why) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  struct stat held {};
  const unsigned long heldInode = ::fstat(portHolder_, &held) == 0 ? held.st_ino : 0;
  auto whoHolds = [&] {
    std::string holders;
    for (const SocketEntry& e : SocketsOnPort(port_)) {
      if (e.inode == 0 || e.inode == heldInode || (e.state != "0A" && e.state != "01")) continue;
      const std::string owner = SocketOwner(e.inode);
      holders += (holders.empty() ? "" : ", ") + std::string(e.state == "0A" ? "listening: " : "connected: ") +
                 (owner.empty() ? "socket " + std::to_string(e.inode) : owner);
    }
    return holders.empty() ? std::string("nobody else holds the port") : "the port is held by " + holders;
  };
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      *why = "prosody ended before it listened (" +
             (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                : "signal " + std::to_string(WTERMSIG(status))) +
             "); " + whoHolds();
      return false;
    }
    // Listening means a listening socket on the port that is prosody's own: a connection that
    // succeeds could reach somebody else's listener.
    for (const SocketEntry& e : SocketsOnPort(port_))
      if (e.state == "0A" && HasSocket(pid_, e.inode)) return true;
    const std::string log = ReadFile(logFile());
    if (log.size() > logStart && log.find("Failed to open server port", logStart) != std::string::npos) {
      *why = "prosody could not bind it; " + whoHolds();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  *why = "no listening socket of prosody (pid " + std::to_string(pid_) + ", still running) after " +
         std::to_string(timeoutMs / 1000) + " s; " + whoHolds();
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
      if (colon == std::string::npos || remoteColon == std::string::npos || queueColon == std::string::npos) continue;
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
