// The environment check's peers: the site root that the network probe opens, and an SNTP server
// on loopback UDP that answers with this machine's time (plus "sntp.offset_s" seconds).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "Routes.h"

namespace sim {
namespace {

constexpr uint64_t kNtpEpochOffset = 2208988800ULL;

void PutNtpTime(uint8_t* p, std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto micros = duration_cast<microseconds>(t.time_since_epoch()).count();
  const uint32_t seconds = static_cast<uint32_t>(micros / 1000000 + static_cast<int64_t>(kNtpEpochOffset));
  const uint32_t fraction = static_cast<uint32_t>((static_cast<uint64_t>(micros % 1000000) << 32) / 1000000);
  const uint32_t s = htonl(seconds), f = htonl(fraction);
  std::memcpy(p, &s, 4);
  std::memcpy(p + 4, &f, 4);
}

void ServeSntp(SimContext* ctx, int fd) {
  for (;;) {
    uint8_t request[512];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = ::recvfrom(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    const int64_t seq = ctx->NextSeq();
    const bool client = n >= 48 && (request[0] & 0x07) == 3;
    ctx->Record(seq, "sntp",
                "{\"seq\":" + std::to_string(seq) +
                    ",\"endpoint\":\"sntp\",\"method\":\"UDP\",\"target\":\"\","
                    "\"path\":\"\",\"query\":\"\",\"params\":{},\"headers\":{},\"cookie\":\"\",\"body_size\":" +
                    std::to_string(n) + ",\"files\":[],\"fault\":\"\",\"status\":" + (client ? "200" : "400") +
                    ",\"notes\":{}}");
    if (!client) continue;
    const auto now =
        std::chrono::system_clock::now() + std::chrono::seconds(std::atol(ctx->Config("sntp.offset_s", "0").c_str()));
    uint8_t reply[48] = {};
    reply[0] = 0x1C;  // leap indicator 0, version 3, mode 4 (server)
    reply[1] = 2;     // stratum
    reply[2] = request[2];
    reply[3] = 0xEC;
    std::memcpy(reply + 12, "SIM ", 4);        // reference identifier
    PutNtpTime(reply + 16, now);               // reference time
    std::memcpy(reply + 24, request + 40, 8);  // originate = the client's transmit time
    PutNtpTime(reply + 32, now);               // receive
    PutNtpTime(reply + 40, now);               // transmit
    ::sendto(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
  }
}

}  // namespace

void RegisterCheckRoutes(Router& router) {
  router.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>考试平台</title></head>"
        "<body>考试平台</body></html>",
        "text/html; charset=utf-8");
  });
}

int StartSntpServer(SimContext& ctx) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  std::thread(ServeSntp, &ctx, fd).detach();  // lives as long as the simulator
  ctx.sntpPort = ntohs(address.sin_port);
  return ctx.sntpPort;
}

void ContributeCheckInstall(InstallWriter& install, const SimContext& ctx) {
  // The probes ask this simulator only. The check itself stays off unless asked for
  // (start.environment_check=1): a virtual machine or a machine without a camera stops there.
  install.SetSetting("checks", "net_url_1", ctx.httpBase + "/");
  install.SetSetting("checks", "net_url_2", ctx.httpBase + "/");
  if (ctx.sntpPort > 0) install.SetSetting("checks", "ntp_servers", "127.0.0.1:" + std::to_string(ctx.sntpPort));
  install.SetSetting("start", "environment_check", ctx.Config("start.environment_check", "0"));
}

}  // namespace sim
