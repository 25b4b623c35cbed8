// The crash sender's command line: anybody may start the sender with arguments of their own.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "platform/crash/CrashSender.h"

TAVRO_FUZZ_TARGET(crash_args) {
  // Arguments separated by NUL bytes, as the kernel hands them over.
  std::vector<std::string> args{"crash_sender"};
  std::string current;
  for (char c : input) {
    if (c == '\0') {
      args.push_back(current);
      current.clear();
      if (args.size() > 64) break;
    } else {
      current += c;
    }
  }
  if (args.size() <= 64) args.push_back(current);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  crash::SenderOptions options;
  std::string error;
  if (crash::CrashSender::ParseArguments(static_cast<int>(args.size()), argv.data(), &options, &error)) {
    if (options.reportDir.empty() || options.reportDir.back() != '/' || options.url.empty()) std::abort();
    if (!options.restartRoot.empty() && options.restartRoot.back() != '/') std::abort();
  } else if (error.empty()) {
    std::abort();  // a refusal says why
  }
}
