// The libFuzzer entry: hands each input to the target FUZZ_TARGET names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "FuzzTarget.h"

namespace fuzz {
namespace {

std::map<std::string, TargetFunction>& Targets() {
  static std::map<std::string, TargetFunction> targets;
  return targets;
}

TargetFunction Selected() {
  static TargetFunction selected = [] {
    const char* env = std::getenv("FUZZ_TARGET");
    auto it = env ? Targets().find(env) : Targets().end();
    if (it == Targets().end()) {
      // An unknown target is a set-up error, not a finding.
      std::fprintf(stderr, "FUZZ_TARGET=%s is not a target; known:", env ? env : "");
      for (const auto& [name, function] : Targets()) std::fprintf(stderr, " %s", name.c_str());
      std::fprintf(stderr, "\n");
      std::exit(2);
    }
    return it->second;
  }();
  return selected;
}

}  // namespace

int RegisterTarget(const char* name, TargetFunction function) {
  Targets()[name] = function;
  return 0;
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Selected()(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
