#pragma once
// A folder of its own per fuzz process (removed at exit) for readers that take paths: the
// input is written into files there, or into a small file tree.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

class ScratchDir {
 public:
  ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tavro-fuzz-XXXXXX";
    if (!::mkdtemp(tmpl.data())) std::abort();
    dir_ = tmpl + "/";
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);  // never follows the tree's links
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // "<dir>/" with the trailing slash.
  const std::string& Path() const { return dir_; }
  // Writes data to the file name (relative, folders made as needed); returns its path.
  std::string Write(const std::string& name, const std::string& data) const {
    const std::string path = dir_ + name;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
    return path;
  }
  // Empties the folder (for targets that build a tree each run).
  void Clear() const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir_, ec))
      std::filesystem::remove_all(entry.path(), ec);
  }

 private:
  std::string dir_;
};

}  // namespace fuzz
