#pragma once
// The processes running now, read from /proc (procRoot for tests). Any thread.
#include <string>
#include <vector>

namespace checks {

struct RunningProcess {
  int pid = 0;
  std::string exeName;            // file name of /proc/<pid>/exe (empty when it cannot be read)
  std::vector<std::string> args;  // /proc/<pid>/cmdline
  std::string comm;               // /proc/<pid>/comm (at most 15 bytes)

  // Whether the program runs from an executable with exactly that file name (case-sensitive):
  // the executable's own name, else the file name in argv[0] (a process of another user, whose
  // exe link cannot be read), else the kernel's short name when fileName fits in it.
  bool RunsFile(const std::string& fileName) const;
};

std::vector<RunningProcess> ListRunningProcesses(const std::string& procRoot = "/proc");

}  // namespace checks
