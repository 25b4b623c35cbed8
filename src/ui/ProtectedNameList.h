#pragma once
// config.ini's input-method lists ([USE_INPUT] and [DEFAULT_INPUT], key "field"): protected values
// (common/ProtectedValue.h) separated by "|", each an input method's name in the narrow encoding.
// Any thread.
#include <string>
#include <vector>

namespace ui {

// The names of section's list in the INI file at path, in their order; items that do not decode
// are left out, and an empty list (no file, no section, nothing decodes) is the one name
// "微软拼音". The value is read as into a 4096-character buffer: a longer line is cut there.
std::vector<std::wstring> ReadProtectedNameList(const std::wstring& path, const wchar_t* section);

}  // namespace ui
