#pragma once
// What a probe with its own hint returns: the check status (1 passed, 2 failed) and the hint
// shown to the candidate.
#include <string>

namespace checks {

enum CheckStatus : int { kCheckUnderWay = 0, kCheckPassed = 1, kCheckFailed = 2 };

struct ProbeVerdict {
  int status = kCheckFailed;
  std::wstring hint;
  bool operator==(const ProbeVerdict&) const = default;
};

}  // namespace checks
