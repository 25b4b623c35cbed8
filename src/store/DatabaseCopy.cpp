#include "store/DatabaseCopy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Md5.h"
#include "common/Paths.h"

namespace store {
namespace {

bool ReadAll(const std::string& path, std::string* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return false;
  *data = out.str();
  return true;
}

// Writes data to path through a private temporary file renamed over it (never a half file).
bool WriteReplacing(const std::string& path, const std::string& data, std::string* error) {
  const std::string part = path + ".part";
  std::FILE* f = common::CreatePrivateFile(part);
  if (!f) {
    *error = "cannot create " + part + ": " + std::strerror(errno);
    return false;
  }
  bool ok =
      std::fwrite(data.data(), 1, data.size(), f) == data.size() && std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(part.c_str(), path.c_str()) != 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    std::remove(part.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool RefreshDatabaseCopy(const std::wstring& delivered, const std::wstring& copy, std::string* error) {
  error->clear();
  const std::string from = common::NativePath(delivered), to = common::NativePath(copy);
  std::string bytes;
  if (!ReadAll(from, &bytes)) {
    *error = "cannot read " + from + ": " + std::strerror(errno);
    return false;
  }
  const std::string record = common::Md5Hex(bytes) + " " + std::to_string(bytes.size()) + "\n";
  std::string kept;
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ReadAll(to + ".source", &kept) && kept == record)
    return true;
  // A journal of the old copy must not be played into the new one.
  for (const char* side : {"-journal", "-wal", "-shm"}) std::remove((to + side).c_str());
  std::remove((to + ".source").c_str());
  return WriteReplacing(to, bytes, error) && WriteReplacing(to + ".source", record, error);
}

}  // namespace store
