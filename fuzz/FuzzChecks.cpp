// What the environment check reads from outside: a time server's reply and the inventory of
// conflicting programs.
#include <cstdint>
#include <cstdlib>

#include "FuzzTarget.h"
#include "checks/ClockProbe.h"
#include "checks/ConflictSoftwareProbe.h"

TAVRO_FUZZ_TARGET(sntp_reply) {
  const auto reply = checks::ParseSntpReply(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  if (reply.has_value() != (input.size() == checks::kSntpPacketSize)) std::abort();
  if (reply) {
    // Times are never before 1970, and the estimate's arithmetic stays defined for any reply.
    if (reply->receive < 0 || reply->transmit < 0) std::abort();
    (void)checks::EstimateTrueTime(checks::SystemTime100ns(), reply->receive, reply->transmit,
                                   checks::SystemTime100ns());
  }
  (void)checks::ParseNtpServers(input);
}

TAVRO_FUZZ_TARGET(conflict_inventory) {
  const auto inventory = checks::ParseConflictInventory(input);
  if (!inventory) return;
  for (const auto& product : *inventory)
    if (product.displayName.empty() || product.executablePath.empty()) std::abort();
  (void)checks::JudgeConflictingSoftware(inventory, {});
}
