#include "ui/ProtectedNameList.h"

#include "common/IniFile.h"
#include "common/ProtectedValue.h"
#include "common/Strings.h"

namespace ui {
namespace {

constexpr size_t kValueBufferChars = 4096;

}  // namespace

std::vector<std::wstring> ReadProtectedNameList(const std::wstring& path, const wchar_t* section) {
  std::vector<std::wstring> names;
  std::wstring value = common::IniFile::ReadString(path, section, L"field");
  if (value.size() > kValueBufferChars - 1) value.resize(kValueBufferChars - 1);
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = value.find(L'|', start);
    if (end == std::wstring::npos) end = value.size();
    std::wstring item = value.substr(start, end - start);
    if (!item.empty()) {
      std::wstring name = common::AnsiToWide(common::DecodeProtectedValue(common::WideToAnsi(item)));
      if (!name.empty()) names.push_back(name);
    }
    start = end + 1;
  }
  if (names.empty()) names.push_back(L"微软拼音");
  return names;
}

}  // namespace ui
