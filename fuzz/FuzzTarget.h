#pragma once
// One libFuzzer binary holds every target; FUZZ_TARGET (environment) picks the one an input goes
// to. A target is a function over the input, declared with TAVRO_FUZZ_TARGET(name) in any
// fuzz/*.cpp file:
//
//   TAVRO_FUZZ_TARGET(qr_state) { net::QRCodeState s; std::wstring e; net::ParseQRCodeState(input, s, e); }
//
// and listed in fuzz/Targets.cmake with the program sources it needs; its seeds are seeds/<name>/.
#include <string>

namespace fuzz {

using TargetFunction = void (*)(const std::string& input);

// Records a target (before main); returns a dummy so that it can initialise a static.
int RegisterTarget(const char* name, TargetFunction function);

}  // namespace fuzz

#define TAVRO_FUZZ_TARGET(name)                                                                                     \
  static void FuzzTarget_##name(const std::string& input);                                                          \
  [[maybe_unused]] static const int kFuzzTargetRegistered_##name = fuzz::RegisterTarget(#name, &FuzzTarget_##name); \
  static void FuzzTarget_##name([[maybe_unused]] const std::string& input)
