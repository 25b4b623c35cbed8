#include "platform/kit/Resource.h"

#include <map>
#include <mutex>
#include <utility>

#include "common/Paths.h"

// The embedded skin ZIP (skin/CMakeLists.txt generates these symbols with .incbin).
extern "C" const unsigned char tavro_skin_zip_begin[];
extern "C" const unsigned char tavro_skin_zip_end[];

namespace kit {
namespace {

std::mutex g_mutex;
std::map<std::pair<std::wstring, std::wstring>, ResourceBytes> g_resources;
bool g_builtInsRegistered = false;
int g_resourceType = kResourceZipResource;
std::wstring g_resourcePath;
std::wstring g_zipFile;

void RegisterBuiltInsLocked() {
  if (g_builtInsRegistered) return;
  g_builtInsRegistered = true;
  ResourceBytes bytes;
  bytes.data = tavro_skin_zip_begin;
  bytes.size = static_cast<size_t>(tavro_skin_zip_end - tavro_skin_zip_begin);
  g_resources[{kSkinResourceName, kSkinResourceType}] = bytes;
}

}  // namespace

void RegisterResource(const std::wstring& name, const std::wstring& type, const unsigned char* data, size_t size) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RegisterBuiltInsLocked();
  g_resources[{name, type}] = ResourceBytes{data, size};
}

void UnregisterResource(const std::wstring& name, const std::wstring& type) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RegisterBuiltInsLocked();
  g_resources.erase({name, type});
}

ResourceBytes FindResource(const std::wstring& name, const std::wstring& type) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RegisterBuiltInsLocked();
  auto it = g_resources.find({name, type});
  return it == g_resources.end() ? ResourceBytes{} : it->second;
}

void SetResourceType(int type) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_resourceType = type;
}
int GetResourceType() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_resourceType;
}
void SetResourcePath(const std::wstring& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_resourcePath = folder;
  if (!g_resourcePath.empty() && g_resourcePath.back() != L'/') g_resourcePath += L'/';
}
std::wstring GetResourcePath() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_resourcePath.empty() ? common::GetExeDir() : g_resourcePath;
}
void SetResourceZipFile(const std::wstring& name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_zipFile = name;
}
std::wstring GetResourceZipFile() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_zipFile;
}

}  // namespace kit
