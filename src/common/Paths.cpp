#include "common/Paths.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Strings.h"
#include "platform/os/Os.h"

namespace common {
namespace {

std::mutex g_exeDirMutex;
std::wstring g_exeDirOverride;

std::wstring WithSlash(std::wstring dir) {
  if (dir.empty() || dir.back() != L'/') dir += L'/';
  return dir;
}

bool IsWritableDir(const std::string& dir) { return ::access(dir.c_str(), W_OK) == 0; }

// A real folder (not a link) owned by this user.
bool IsOwnFolder(const std::string& dir) {
  struct stat st {};
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

std::string NativePath(const std::wstring& path) { return WideToUtf8(path); }

std::wstring FileNameOf(const std::wstring& path) {
  size_t pos = path.find_last_of(L"/\\");
  return pos == std::wstring::npos ? path : path.substr(pos + 1);
}

std::wstring GetExeDir() {
  {
    std::lock_guard<std::mutex> lock(g_exeDirMutex);
    if (!g_exeDirOverride.empty()) return g_exeDirOverride;
  }
  std::string module = os::ModulePath();
  size_t slash = module.rfind('/');
  if (slash == std::string::npos) return L"";
  return Utf8ToWide(module.substr(0, slash + 1));
}

void SetExeDirForTesting(const std::wstring& dir) {
  std::lock_guard<std::mutex> lock(g_exeDirMutex);
  g_exeDirOverride = dir.empty() ? dir : WithSlash(dir);
}

std::wstring GetCommonAppDataDir() {
  // The folder holds the login cookies and the IM data: only its owner may enter it. A shared
  // /var/lib/TavroWebExamSystem of another user is therefore not used.
  const std::string shared = "/var/lib/TavroWebExamSystem";
  std::wstring dir;
  std::string env = os::GetEnv("TAVRO_COMMON_APPDATA");
  if (!env.empty()) {
    dir = WithSlash(Utf8ToWide(env));
  } else if ((IsOwnFolder(shared) && IsWritableDir(shared)) ||
             (IsWritableDir("/var/lib") && ::mkdir(shared.c_str(), 0700) == 0)) {
    dir = Utf8ToWide(shared + "/");
  } else {
    std::string base = os::GetEnv("XDG_DATA_HOME");
    if (base.empty() || base[0] != '/') base = WideToUtf8(GetHomeDir()) + ".local/share";
    dir = WithSlash(Utf8ToWide(base)) + L"TavroWebExamSystem/";
  }
  MakeDirs(dir.substr(0, dir.rfind(L'/', dir.size() - 2) + 1));  // the folders above it
  std::string native = NativePath(dir.substr(0, dir.size() - 1));
  ::mkdir(native.c_str(), 0700);
  if (IsOwnFolder(native)) ::chmod(native.c_str(), 0700);
  return dir;
}

std::wstring GetLogDir() {
  const std::wstring exeDir = GetExeDir();
  const std::string own = NativePath(exeDir + L"log");
  struct stat st {};
  if (::lstat(own.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && IsWritableDir(own)) return exeDir + L"log/";
  } else if (errno == ENOENT && !exeDir.empty() && IsOwnFolder(NativePath(exeDir)) &&
             IsWritableDir(NativePath(exeDir))) {
    // The program folder is this account's: its log/ is too (a developer's or a test's folder).
    if (::mkdir(own.c_str(), 0700) == 0 || errno == EEXIST) return exeDir + L"log/";
  }
  std::string base = os::GetEnv("XDG_STATE_HOME");
  if (base.empty() || base[0] != '/') base = NativePath(GetHomeDir()) + ".local/state";
  std::wstring dir = WithSlash(Utf8ToWide(base)) + L"TavroWebExamSystem/log/";
  MakePrivateDirs(dir);
  return dir;
}

std::wstring GetPictureDir() { return GetCommonAppDataDir() + L"tempImg/"; }

std::wstring GetTempDir() {
  std::string t = os::GetEnv("TMPDIR");
  return WithSlash(Utf8ToWide(t.empty() ? "/tmp" : t));
}

std::wstring GetHomeDir() {
  std::string h = os::GetEnv("HOME");
  return WithSlash(Utf8ToWide(h.empty() ? "/tmp" : h));
}

// What `xdg-user-dir DESKTOP` answers: XDG_DESKTOP_DIR (from the environment, else from
// user-dirs.dirs in the configuration folder, "$HOME/..." or an absolute path), else ~/Desktop.
std::wstring GetDesktopDir() {
  std::string d = os::GetEnv("XDG_DESKTOP_DIR");
  if (d.empty()) {
    std::string config = os::GetEnv("XDG_CONFIG_HOME");
    if (config.empty()) config = NativePath(GetHomeDir()) + ".config";
    std::ifstream in(config + "/user-dirs.dirs");
    for (std::string line; std::getline(in, line);) {
      const std::string key = "XDG_DESKTOP_DIR=\"";
      if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
      std::string value = line.substr(key.size(), line.size() - key.size() - 1);
      if (value.rfind("$HOME", 0) == 0) value = NativePath(GetHomeDir()) + value.substr(value.size() > 5 ? 6 : 5);
      if (!value.empty() && value[0] == '/') d = value;
    }
  }
  if (!d.empty()) return WithSlash(Utf8ToWide(d));
  return GetHomeDir() + L"Desktop/";
}

void MakeDirs(const std::wstring& path) {
  std::string p = NativePath(ReplaceAll(path, L"\\", L"/"));
  for (size_t pos = p.find('/', 1); pos != std::string::npos; pos = p.find('/', pos + 1)) {
    ::mkdir(p.substr(0, pos).c_str(), 0755);
  }
}

void MakePrivateDirs(const std::wstring& path) {
  std::string p = NativePath(ReplaceAll(path, L"\\", L"/"));
  size_t last = p.rfind('/');
  for (size_t pos = p.find('/', 1); pos != std::string::npos; pos = p.find('/', pos + 1)) {
    const std::string dir = p.substr(0, pos);
    if (::mkdir(dir.c_str(), 0700) != 0 && pos == last && IsOwnFolder(dir)) ::chmod(dir.c_str(), 0700);
  }
}

std::FILE* CreatePrivateFile(const std::string& nativePath) {
  int fd = ::open(nativePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  ::fchmod(fd, 0600);
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) ::close(fd);
  return f;
}

bool FileExists(const std::wstring& path) {
  if (path.empty()) return false;
  return ::access(NativePath(path).c_str(), F_OK) == 0;
}

static void DeleteTreeNative(const std::string& dir, bool removeRoot) {
  DIR* d = ::opendir(dir.c_str());
  if (d) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string full = dir + name;
      struct stat st {};
      if (::lstat(full.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        DeleteTreeNative(full + "/", removeRoot);
        if (!removeRoot) continue;
      } else {
        ::unlink(full.c_str());
      }
    }
    ::closedir(d);
  }
  if (removeRoot) ::rmdir(dir.c_str());
}

void DeleteDirTree(const std::wstring& path, bool removeRoot) {
  if (path.empty()) return;
  std::wstring p = WithSlash(ReplaceAll(path, L"\\", L"/"));
  DeleteTreeNative(NativePath(p), removeRoot);
}

}  // namespace common
