#include "ui/CInputMethodManage.h"

#include "common/IniFile.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/ProtectedValue.h"
#include "common/Strings.h"
#include "ui/ProtectedNameList.h"

namespace {

constexpr const wchar_t* kLog = L"input.txt";

void Log(const std::string& ansi) { common::WriteLog(kLog, ansi); }
std::string A(const char* utf8) { return common::Utf8ToAnsi(utf8); }

bool ContainsAny(const std::wstring& text, const std::vector<std::wstring>& names) {
  for (const std::wstring& name : names) {
    if (!name.empty() && text.find(name) != std::wstring::npos) return true;
  }
  return false;
}

}  // namespace

CInputMethodManage& CInputMethodManage::Instance() {
  static CInputMethodManage manager(input::CreateIBusProfiles());
  return manager;
}

CInputMethodManage::CInputMethodManage(std::unique_ptr<input::InputProfiles> profiles)
    : profiles_(std::move(profiles)) {
  InitData();
}

CInputMethodManage::~CInputMethodManage() = default;

bool CInputMethodManage::InitData() {
  const char* fun = "CInputMethodManage::InitData";
  if (!profiles_) {
    Log(common::FormatNarrow("fun:[%s],[%d],err:[%s]\r\n", fun, 0, "pProfiles is null"));
    return false;
  }
  if (!profiles_->Available()) {
    Log(common::FormatNarrow("fun:[%s],r:[%d,%d],err:[%s]\r\n", fun, -1, input::kLanguageChinesePrc,
                             "CoCreateInstance failur"));
    return false;
  }
  std::vector<input::InputProfile> probe;
  std::string error;
  if (int rc = profiles_->ListEnabled(input::kLanguageChinesePrc, &probe, &error)) {
    Log(common::FormatNarrow("fun:[%s],r:[%d,%d],err:[%s]\r\n", fun, rc, input::kLanguageChinesePrc,
                             "EnumLanguageProfiles failur"));
    return false;
  }
  return true;
}

bool CInputMethodManage::InitInputMethod() {
  const char* fun = "CInputMethodManage::InitInputMethod";
  std::lock_guard<std::mutex> lock(mutex_);
  enabled_.clear();
  if (!profiles_) return false;
  std::vector<input::InputProfile> profiles;
  std::string error;
  int rc = profiles_->ListEnabled(input::kLanguageChinesePrc, &profiles, &error);
  if (rc) Log(common::FormatNarrow("fun[%s],r:[%d,%d],err:[%s]\r\n", fun, rc, 0, error.c_str()));
  // A failed enumeration yields no input method either.
  if (profiles.empty()) Log(common::FormatNarrow("fun[%s],err:[%s]\r\n", fun, A("输入法列表为空").c_str()));
  for (const input::InputProfile& p : profiles) {
    enabled_.push_back(p);
    if (p.active) current_ = p.description;
  }
  return profiles_->Available();
}

void CInputMethodManage::ChangeInputMethodEnable(const std::vector<std::wstring>& allowed,
                                                 const std::vector<std::wstring>& defaults, bool* ok) {
  const char* fun = "CInputMethodManage::ChangeInputMethodEnable";
  std::lock_guard<std::mutex> lock(mutex_);
  bool madeDefault = false;
  if (ok) *ok = false;
  if (!profiles_) return;
  int index = 0;
  for (const input::InputProfile& p : enabled_) {
    std::string error;
    std::string name = common::WideToAnsi(p.description);
    if (ContainsAny(p.description, allowed)) {
      if (!madeDefault && ContainsAny(p.description, defaults)) {
        if (int rc = profiles_->SetDefault(p, &error)) {
          Log(common::FormatNarrow("fun[%s],r:[%d,%d],name:[%s],err:[%s]\r\n", fun, rc, index, name.c_str(),
                                   "SetDefaultLanguageProfile failure"));
        } else {
          madeDefault = true;
          current_ = p.description;
          if (ok) *ok = true;
        }
      }
    } else if (int rc = profiles_->SetEnabled(p, false, &error)) {
      Log(common::FormatNarrow("fun[%s],r:[%d,%d],name:[%s],err:[%s]\r\n", fun, rc, index, name.c_str(),
                               "EnableLanguageProfile failure"));
    } else {
      disabled_.push_back(p);
    }
    ++index;
  }
  if (!madeDefault) Log(common::FormatNarrow("fun[%s],err:[%s]\r\n", fun, A("没有可用的输入法设置").c_str()));
}

void CInputMethodManage::SetInputMethodEnable() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!profiles_) return;
  std::vector<input::InputProfile> stillDisabled;
  for (const input::InputProfile& p : disabled_) {
    std::string error;
    if (int rc = profiles_->SetEnabled(p, true, &error)) {
      Log(common::FormatNarrow("fun[%s],r:[%d,%d],name:[%s],err:[%s]\r\n", "CInputMethodManage::SetInputMethodEnable",
                               rc, 0, common::WideToAnsi(p.description).c_str(), "EnableLanguageProfile failure"));
      stillDisabled.push_back(p);
    }
  }
  disabled_ = stillDisabled;
}

void CInputMethodManage::ReadInputConfig(std::vector<std::wstring>* allowed, std::vector<std::wstring>* defaults) {
  std::wstring path = common::GetExeDir() + L"config.ini";
  *allowed = ui::ReadProtectedNameList(path, L"USE_INPUT");
  *defaults = ui::ReadProtectedNameList(path, L"DEFAULT_INPUT");
}

bool CInputMethodManage::RunInputCheck() {
  std::vector<std::wstring> allowed, defaults;
  ReadInputConfig(&allowed, &defaults);
  bool ok = false;
  ChangeInputMethodEnable(allowed, defaults, &ok);
  return ok;
}

std::vector<std::wstring> CInputMethodManage::EnabledInputMethods() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::wstring> names;
  for (const auto& p : enabled_) names.push_back(p.description);
  return names;
}

std::vector<std::wstring> CInputMethodManage::DisabledInputMethods() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::wstring> names;
  for (const auto& p : disabled_) names.push_back(p.description);
  return names;
}

std::wstring CInputMethodManage::CurrentInputMethod() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return current_;
}
