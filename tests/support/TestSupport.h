#pragma once
// Small helpers shared by the tests: a temporary folder that is removed afterwards, whole-file
// reads, and waiting for a condition while the Qt event loop runs.
#include <chrono>
#include <functional>
#include <string>

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // With a trailing "/".
  const std::string& path() const { return path_; }
  std::wstring wpath() const;
  std::string File(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);
// Runs the Qt event loop until condition() is true or timeout passes; returns condition().
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Source tree root (TAVRO_SOURCE_DIR, set by CTest).
std::string SourceDir();
// Folder of the test binaries (also where the program's executable and tools are built).
std::string BinDir();

}  // namespace testsupport
