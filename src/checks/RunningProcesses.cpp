/*
 * Turns the numeric directories under procRoot into RunningProcess records built from the exe
 * link, cmdline and comm. A part that cannot be read stays empty and the process is still listed;
 * RunsFile depends on this when it falls back from exeName to argv[0] to comm.
 */
#include "checks/RunningProcesses.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace checks {
namespace {

namespace fs = std::filesystem;

std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  if (in) s << in.rdbuf();
  return s.str();
}

}  // namespace

bool RunningProcess::RunsFile(const std::string& fileName) const {
  if (fileName.empty()) return false;
  // A known executable name is final; argv[0], which the starting program chooses freely, is then
  // not consulted.
  if (!exeName.empty()) return exeName == fileName;
  if (!args.empty() && !args[0].empty()) return FileName(args[0]) == fileName;
  // A name longer than 15 bytes could match comm by its cut-off prefix at best, so it is refused.
  return fileName.size() <= 15 && comm == fileName;
}

std::vector<RunningProcess> ListRunningProcesses(const std::string& procRoot) {
  std::vector<RunningProcess> processes;
  std::error_code ec;
  for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    RunningProcess p;
    p.pid = std::stoi(name);
    std::error_code linkError;
    std::string exe = fs::read_symlink(it->path() / "exe", linkError).string();
    if (!linkError && !exe.empty()) {
      // Linux appends this to the link target once the running file has been removed or replaced:
      // "/usr/bin/foo (deleted)" gives "foo".
      static const std::string deleted = " (deleted)";
      if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
        exe.resize(exe.size() - deleted.size());
      p.exeName = FileName(exe);
    }
    const std::string cmdline = ReadAll(it->path() / "cmdline");
    // A NUL ends each argument: "a\0\0b\0" gives "a", an empty argument and "b". A last argument
    // without NUL runs to the end.
    for (size_t pos = 0; pos < cmdline.size();) {
      size_t zero = cmdline.find('\0', pos);
      if (zero == std::string::npos) zero = cmdline.size();
      p.args.push_back(cmdline.substr(pos, zero - pos));
      pos = zero + 1;
    }
    p.comm = ReadAll(it->path() / "comm");
    while (!p.comm.empty() && p.comm.back() == '\n') p.comm.pop_back();
    processes.push_back(std::move(p));
  }
  return processes;
}

}  // namespace checks
