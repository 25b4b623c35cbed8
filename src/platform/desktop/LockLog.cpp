#include "platform/desktop/LockLog.h"

#include "common/Log.h"
#include "common/Strings.h"

namespace desktop {

LockLog& LockLog::Instance() {
  static LockLog log([](const std::string& line) { common::WriteLog(L"hook.txt", common::Utf8ToAnsi(line + "\r\n")); },
                     [] { return std::chrono::steady_clock::now(); });
  return log;
}

LockLog::LockLog(Sink sink, Clock clock) : sink_(std::move(sink)), clock_(std::move(clock)) {}

void LockLog::Summarise(const std::string& kind, Kind& k) {
  if (k.suppressed > 0) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(clock_() - k.start).count();
    sink_(common::FormatNarrow("fun:[desktop::LockLog],kind:[%s],suppressed:[%ld],seconds:[%ld]", kind.c_str(),
                               k.suppressed, static_cast<long>(seconds)));
  }
  k = Kind{};
}

bool LockLog::Write(const std::string& kind, const std::string& line) {
  auto now = clock_();
  auto [it, fresh] = kinds_.try_emplace(kind);
  Kind& k = it->second;
  if (fresh) k.start = now;
  if (now - k.start >= std::chrono::milliseconds(kIntervalMs)) {
    Summarise(kind, k);
    k.start = now;
  }
  if (k.written >= kBurst) {
    ++k.suppressed;
    return false;
  }
  ++k.written;
  sink_(line);
  return true;
}

void LockLog::Tick() {
  auto now = clock_();
  for (auto& [kind, k] : kinds_) {
    if (k.suppressed > 0 && now - k.start >= std::chrono::milliseconds(kIntervalMs)) {
      Summarise(kind, k);
      k.start = now;
    }
  }
}

void LockLog::Flush() {
  for (auto& [kind, k] : kinds_) Summarise(kind, k);
  kinds_.clear();
}

}  // namespace desktop
