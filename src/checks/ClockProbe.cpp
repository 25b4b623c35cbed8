/*
 * Decides whether the system clock is right by asking SNTP servers over UDP, one address after
 * another, until one gives a usable reply. Each exchange yields four times, two from this machine
 * and two from the server, from which the true time is estimated and compared with the system
 * clock. Wire times are seconds since 1900 with a binary fraction, while the arithmetic here uses
 * 100 ns units since 1970. The stop flag is polled between addresses and inside the waits.
 */
#include "checks/ClockProbe.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>

namespace checks {
namespace {

// SNTP fields are big-endian whatever the host's byte order: 0x00010000 goes out as the bytes 00
// 01 00 00.
void PutBig32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

std::uint32_t GetBig32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::int64_t UnixMicrosNow() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// The casts to unsigned char matter: isspace is undefined for negative values, which a plain char
// can hold for non-ASCII bytes.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool Stopped(const ClockProbeOptions& o) { return o.stop && o.stop->load(); }

std::vector<sockaddr_in> ResolveIPv4(const SntpServer& server) {
  std::vector<sockaddr_in> result;
  sockaddr_in literal{};
  // A numeric address is used as it is, without a name lookup. The lookup below blocks and does
  // not see the stop flag.
  if (::inet_pton(AF_INET, server.host.c_str(), &literal.sin_addr) == 1) {
    literal.sin_family = AF_INET;
    literal.sin_port = htons(server.port);
    result.push_back(literal);
    return result;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing the same address once per type.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(server.host.c_str(), nullptr, &hints, &list) != 0) return result;
  for (addrinfo* a = list; a; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
    sockaddr_in in{};
    std::memcpy(&in, a->ai_addr, sizeof in);
    // No service name was given to getaddrinfo, so the port has to be filled in here.
    in.sin_port = htons(server.port);
    result.push_back(in);
  }
  ::freeaddrinfo(list);
  return result;
}

// Waits for fd to become ready for events, in slices so that a stop request is seen soon.
bool WaitReady(int fd, short events, std::chrono::milliseconds limit, const ClockProbeOptions& o) {
  // The steady clock is used because the system clock may be wrong or be corrected during the
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!Stopped(o)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    // With 250 ms left the waits are at most 100, 100 and 50 ms, so a stop is noticed within about
    // 100 ms.
    const int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    // Poll can also wake for an error alone; that counts as not ready.
    if (rc > 0) return (p.revents & events) != 0;
    if (rc < 0 && errno != EINTR) return false;
  }
  return false;
}

// One address: the estimated true time, or nullopt when it did not answer.
std::optional<std::int64_t> AskAddress(const sockaddr_in& address, const ClockProbeOptions& o) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::nullopt;
  std::optional<std::int64_t> estimate;
  // Connected: only datagrams from this address are received.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      WaitReady(fd, POLLOUT, o.sendTimeout, o)) {
    // One reading serves both as the time stamp in the packet and as t1, so the two describe the
    // same instant.
    const std::int64_t sendMicros = UnixMicrosNow();
    const auto request = BuildSntpRequest(sendMicros);
    const std::int64_t t1 = sendMicros * 10;
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      // Read back from the packet's transmit field, so it is bit for bit what a matching reply
      // must carry.
      const std::uint64_t sent = (std::uint64_t{GetBig32(&request[40])} << 32) | GetBig32(&request[44]);
      // One deadline spans the whole loop, so replies that are ignored do not lengthen the wait.
      const auto deadline = std::chrono::steady_clock::now() + o.receiveTimeout;
      for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitReady(fd, POLLIN, left, o)) break;
        std::uint8_t reply[512];
        // MSG_TRUNC: the datagram's real length, so a longer reply is not taken for 48 bytes.
        const ssize_t n = ::recv(fd, reply, sizeof reply, MSG_TRUNC);
        if (n <= 0) break;
        // With MSG_TRUNC n can exceed the buffer; the parser compares it with the packet size
        // before it reads a byte.
        auto parsed = ParseSntpReply(reply, static_cast<size_t>(n));
        if (!parsed) break;
        // A reply that does not carry this request's transmit time answers somebody else (or
        // is forged): ignored, as a datagram from another address is, and the wait goes on.
        if (parsed->originate != sent) continue;
        const std::int64_t t4 = SystemTime100ns();
        estimate = EstimateTrueTime(t1, parsed->receive, parsed->transmit, t4);
        break;
      }
    }
  }
  ::close(fd);
  return estimate;
}

}  // namespace

const std::vector<std::string>& DefaultNtpServers() {
  static const std::vector<std::string> servers = {"1.cn.pool.ntp.org",
                                                   "2.cn.pool.ntp.org",
                                                   "3.cn.pool.ntp.org",
                                                   "0.cn.pool.ntp.org",
                                                   "cn.pool.ntp.org",
                                                   "tw.pool.ntp.org",
                                                   "0.tw.pool.ntp.org",
                                                   "1.tw.pool.ntp.org",
                                                   "2.tw.pool.ntp.org",
                                                   "3.tw.pool.ntp.org",
                                                   "pool.ntp.org",
                                                   "debian.pool.ntp.org",
                                                   "time-a.nist.gov",
                                                   "time-b.nist.gov",
                                                   "asia.pool.ntp.org",
                                                   "europe.pool.ntp.org",
                                                   "oceania.pool.ntp.org",
                                                   "north-america.pool.ntp.org",
                                                   "south-america.pool.ntp.org",
                                                   "africa.pool.ntp.org",
                                                   "ca.pool.ntp.org",
                                                   "uk.pool.ntp.org",
                                                   "us.pool.ntp.org",
                                                   "au.pool.ntp.org"};
  return servers;
}

// Entries are host or host:port, and a bad one is dropped without affecting the rest. From "hosta,
// hostb:1123, :5" come hosta with the default port and hostb with 1123; the last has no host and
// is left out.
std::vector<SntpServer> ParseNtpServers(const std::string& commaSeparated) {
  std::vector<SntpServer> servers;
  size_t start = 0;
  while (start <= commaSeparated.size()) {
    size_t end = commaSeparated.find(',', start);
    if (end == std::string::npos) end = commaSeparated.size();
    std::string entry = Trim(commaSeparated.substr(start, end - start));
    // Moves on before the checks, so that each continue below goes to the next entry. At the end
    // start becomes size + 1, which ends the loop.
    start = end + 1;
    if (entry.empty()) continue;
    SntpServer server;
    const size_t colon = entry.rfind(':');
    if (colon != std::string::npos) {
      const std::string port = entry.substr(colon + 1);
      char* rest = nullptr;
      const long value = port.empty() ? 0 : std::strtol(port.c_str(), &rest, 10);
      // An empty port is tested first because strtol was then not called and rest is still null.
      // "12x" fails since rest stops at the x.
      if (port.empty() || *rest != '\0' || value < 1 || value > 65535) continue;
      server.port = static_cast<std::uint16_t>(value);
      entry = entry.substr(0, colon);
    }
    if (entry.empty()) continue;
    server.host = entry;
    servers.push_back(server);
  }
  return servers;
}

std::array<std::uint8_t, kSntpPacketSize> BuildSntpRequest(std::int64_t unixMicros) {
  std::array<std::uint8_t, kSntpPacketSize> p{};
  p[0] = 0x1B;                   // leap indicator 0, version 3, mode 3 (client)
  p[1] = 0;                      // stratum
  p[2] = 4;                      // poll
  p[3] = 0xFA;                   // precision
  PutBig32(&p[4], 0x00010000u);  // root delay 1.0 s
  PutBig32(&p[8], 0x00010000u);  // root dispersion 1.0 s
  const std::int64_t seconds = unixMicros / 1000000 + kNtpEpochOffsetSeconds;
  const std::int64_t micros = unixMicros % 1000000;
  PutBig32(&p[24], static_cast<std::uint32_t>(seconds));
  // The fraction counts units of 1/2^32 second: 500000 microseconds become 0x80000000. The shift
  // is done in 64 bits, where a value below one million has room for it.
  PutBig32(&p[28], static_cast<std::uint32_t>((static_cast<std::uint64_t>(micros) << 32) / 1000000));
  // The same time as the transmit time stamp: a server copies that one into its reply's
  // originate time stamp, which is how the reply is matched to this request.
  std::copy(p.begin() + 24, p.begin() + 32, p.begin() + 40);
  return p;
}

std::int64_t NtpTimestampToTime(std::uint32_t seconds, std::uint32_t fraction) {
  // A time before 1970 is returned as 0.
  if (seconds < kNtpEpochOffsetSeconds) return 0;
  const std::int64_t micros = static_cast<std::int64_t>((std::uint64_t{fraction} * 1000000) >> 32);
  // One and a half seconds after the 1970 epoch, with a fraction of 0x80000000, gives (1 * 1000000
  // + 500000) * 10 = 15000000.
  return ((static_cast<std::int64_t>(seconds) - kNtpEpochOffsetSeconds) * 1000000 + micros) * 10;
}

std::optional<SntpReply> ParseSntpReply(const std::uint8_t* data, size_t size) {
  if (!data || size != kSntpPacketSize) return std::nullopt;
  SntpReply r;
  // The originate time stays in its raw form, since it is compared for equality and a conversion
  // would lose bits.
  r.originate = (std::uint64_t{GetBig32(data + 24)} << 32) | GetBig32(data + 28);
  r.receive = NtpTimestampToTime(GetBig32(data + 32), GetBig32(data + 36));
  r.transmit = NtpTimestampToTime(GetBig32(data + 40), GetBig32(data + 44));
  return r;
}

// Averages the clock offset seen on the way out and on the way back, which cancels the travel time
// if both ways take equally long. With t1 = 100, t2 = 160, t3 = 170 and t4 = 130 the offsets are
// 60 and 40, so the result is 130 + 50 = 180.
std::int64_t EstimateTrueTime(std::int64_t t1, std::int64_t t2, std::int64_t t3, std::int64_t t4) {
  return t4 + ((t2 - t1) + (t3 - t4)) / 2;
}

std::int64_t SystemTime100ns() { return UnixMicrosNow() * 10; }

// False covers three cases: the clock is off, no server answered, or the probe was stopped.
bool ClockProbe(const ClockProbeOptions& options) {
  for (const SntpServer& server : options.servers) {
    if (Stopped(options)) return false;
    for (const sockaddr_in& address : ResolveIPv4(server)) {
      if (Stopped(options)) return false;
      if (auto estimate = AskAddress(address, options)) {
        const std::int64_t difference = *estimate - SystemTime100ns();
        // The first estimate settles the answer, even when it is negative; later servers are not
        // asked for a second opinion. The absolute value treats a fast and a slow clock alike.
        return std::llabs(difference) <= kClockTolerance;
      }
    }
  }
  return false;
}

}  // namespace checks
