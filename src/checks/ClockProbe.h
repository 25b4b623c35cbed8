#pragma once
// The clock probe of the environment check: asks time servers over SNTP (version 3, client mode)
// and compares the first answer with the system clock. Blocking; the runner's worker thread.
//
// Servers are walked in order; a name is resolved to its IPv4 addresses (a dotted address is its
// own), which are asked in order. Per address: one 48-byte request to the server's port (123
// unless "host:port" names another), send and receive limits of 5 s each, and only a reply of
// exactly 48 bytes from that address whose originate time stamp is the request's transmit time
// stamp counts (any other datagram is ignored while the wait goes on). The first address that answers decides: true
// when the estimated true time is within 60 s of the system clock. No answer at all: false.
//
// Times are 100-ns units since 1970-01-01 00:00 UTC.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace checks {

constexpr std::int64_t kNtpEpochOffsetSeconds = 2208988800LL;  // 1900-01-01 .. 1970-01-01
constexpr std::int64_t kClockTolerance = 600000000LL;          // 60 s in 100-ns units
constexpr size_t kSntpPacketSize = 48;

struct SntpServer {
  std::string host;
  std::uint16_t port = 123;
  bool operator==(const SntpServer&) const = default;
};

// The 24 public servers, in the order they are asked.
const std::vector<std::string>& DefaultNtpServers();
// "a, b:1234 ,c" -> servers; an entry with a bad port is left out.
std::vector<SntpServer> ParseNtpServers(const std::string& commaSeparated);

// The request carrying the client's send time (microseconds since 1970), in the originate and
// the transmit time stamps.
std::array<std::uint8_t, kSntpPacketSize> BuildSntpRequest(std::int64_t unixMicros);

// A server's answer: its originate time stamp as sent (the request's transmit time stamp
// echoed, 64 bits as on the wire), receive (T2) and transmit (T3) time.
struct SntpReply {
  std::uint64_t originate = 0;
  std::int64_t receive = 0;
  std::int64_t transmit = 0;
};
// Nullopt unless size is exactly 48.
std::optional<SntpReply> ParseSntpReply(const std::uint8_t* data, size_t size);
// An NTP timestamp (seconds since 1900, 32-bit fraction) in 100-ns units since 1970; seconds
// before 1970 count as 0.
std::int64_t NtpTimestampToTime(std::uint32_t seconds, std::uint32_t fraction);

// T4 + ((T2 - T1) + (T3 - T4)) / 2.
std::int64_t EstimateTrueTime(std::int64_t t1, std::int64_t t2, std::int64_t t3, std::int64_t t4);

// The system clock (UTC) in 100-ns units since 1970.
std::int64_t SystemTime100ns();

struct ClockProbeOptions {
  std::vector<SntpServer> servers;
  std::chrono::milliseconds sendTimeout{5000};
  std::chrono::milliseconds receiveTimeout{5000};
  const std::atomic<bool>* stop = nullptr;  // set: gives up between waits (within 100 ms)
};

bool ClockProbe(const ClockProbeOptions& options);

}  // namespace checks
