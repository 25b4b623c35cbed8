#include "browser/DownloadList.h"

#include <filesystem>
#include <mutex>
#include <vector>

namespace {

struct Entry {
  std::string temporary, final;
};

std::mutex g_mutex;
std::vector<Entry> g_entries;

std::string Normal(const std::string& p) { return std::filesystem::path(p).lexically_normal().string(); }

}  // namespace

bool DownloadList::Add(const std::string& temporaryPath, const std::string& finalPath) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string f = Normal(finalPath);
  for (const Entry& e : g_entries)
    if (e.final == f) return false;
  g_entries.push_back({Normal(temporaryPath), f});
  return true;
}

bool DownloadList::Take(const std::string& temporaryPath, std::string* finalPath) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string t = Normal(temporaryPath);
  for (auto it = g_entries.begin(); it != g_entries.end(); ++it) {
    if (it->temporary != t) continue;
    if (finalPath) *finalPath = it->final;
    g_entries.erase(it);
    return true;
  }
  return false;
}

bool DownloadList::HasFinal(const std::string& finalPath) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string f = Normal(finalPath);
  for (const Entry& e : g_entries)
    if (e.final == f) return true;
  return false;
}
