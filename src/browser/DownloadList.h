#pragma once
// The downloads that are running, each {temporary path, final path}, in one process-wide list
// with its own lock. Any thread.
#include <string>

class DownloadList {
 public:
  // Adds the entry unless one with the same final path exists (then false: "正在下载中").
  static bool Add(const std::string& temporaryPath, const std::string& finalPath);
  // Removes the entry with that temporary path; false (and *finalPath untouched) when none.
  static bool Take(const std::string& temporaryPath, std::string* finalPath);
  static bool HasFinal(const std::string& finalPath);
};
