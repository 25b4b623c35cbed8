#include "common/DebugSwitches.h"

#include "common/Log.h"
#include "platform/os/Os.h"

namespace common {

std::atomic<bool> g_imVerboseLog{false};
std::atomic<bool> g_debugOutputEcho{false};

void DebugEcho(const std::string& text) {
  if (g_debugOutputEcho.load()) os::DebugOutput(RemovePasswords(text));
}

}  // namespace common
