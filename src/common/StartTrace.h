#pragma once
// The start's time stamps, for measuring where the launch goes (bench-processes --start-trace):
// with TAVRO_START_TRACE=FILE in the environment each step appends one line
// "<CLOCK_MONOTONIC seconds> <step>" to FILE (0600); without it a step costs one branch. Header
// only, so that the bare reference programs stamp their steps the same way.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace common {

inline void StartStep(const char* step) {
  static const int fd = [] {
    const char* path = std::getenv("TAVRO_START_TRACE");
    return path && *path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
  }();
  if (fd < 0) return;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  char line[256];
  const int n =
      std::snprintf(line, sizeof line, "%lld.%06ld %s\n", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000, step);
  if (n > 0) (void)!::write(fd, line, static_cast<size_t>(n < static_cast<int>(sizeof line) ? n : sizeof line - 1));
}

}  // namespace common
