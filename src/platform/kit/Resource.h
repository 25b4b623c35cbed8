#pragma once
// Resources linked into the executable, found by name and type (the platform's FindResource /
// LoadResource / SizeofResource), and where skinned windows take their skin from.
//
// The skin archive is registered as resource "IDR_ZIPRES" of type "ZIPRES" by the kit itself the
// first time a resource is looked up: its bytes are the ZIP that skin/ builds and embeds
// (tavro_skin_archive). Tests may unregister it to show what a window does without a skin.
#include <cstddef>
#include <string>

namespace kit {

struct ResourceBytes {
  const unsigned char* data = nullptr;
  size_t size = 0;
  explicit operator bool() const { return data != nullptr && size != 0; }
};

// Any thread. The bytes must stay valid for the process lifetime (static data).
void RegisterResource(const std::wstring& name, const std::wstring& type, const unsigned char* data, size_t size);
void UnregisterResource(const std::wstring& name, const std::wstring& type);
// Empty bytes when no such resource exists.
ResourceBytes FindResource(const std::wstring& name, const std::wstring& type);

// Where skinned windows read layouts and pictures from (the paint manager's resource type).
enum ResourceType : int {
  kResourceFile = 1,         // loose files below the resource path
  kResourceZip = 2,          // a ZIP file: resource path + zip file name
  kResourceZipResource = 4,  // the linked-in ZIP resource "IDR_ZIPRES" / "ZIPRES" (default)
};
void SetResourceType(int type);
int GetResourceType();
// Folder ("/"-terminated) used by kResourceFile and kResourceZip; default: the executable's folder.
void SetResourcePath(const std::wstring& folder);
std::wstring GetResourcePath();
// File name of the ZIP for kResourceZip, relative to the resource path.
void SetResourceZipFile(const std::wstring& name);
std::wstring GetResourceZipFile();

constexpr const wchar_t* kSkinResourceName = L"IDR_ZIPRES";
constexpr const wchar_t* kSkinResourceType = L"ZIPRES";

}  // namespace kit
