/*
 * Tests installed files against lists of names below a directory. The start-up check gets a reason
 * text for each rule and collects the non-empty ones as faults, while the presence check only asks
 * whether each name exists and builds one hint from the missing ones. Directory and name are
 * simply concatenated, so the directory must end in a slash.
 */
#include "checks/FileCheck.h"

#include <unistd.h>

#include "common/IniFile.h"
#include "common/Paths.h"

namespace checks {

const std::vector<FileRule>& StartupFileRules() {
  static const std::vector<FileRule> rules = {
      {L"libHwStamp.so", kExistsOnly},
      {L"dummy_cmd", kExistsOnly},
      {L"UserExamInfo.db", kExistsOnly},
      {L"models", kExistsOnly},
  };
  return rules;
}

const std::vector<std::wstring>& ClientFilePresenceList() {
  static const std::vector<std::wstring> names = {
      L"TavroWebExamSystem",
      L"libHwStamp.so",
      L"dummy_cmd",
      L"UserExamInfo.db",
      L"settings.ini",
      L"face_check_config.ini",
      L"config.ini",
      L"conf_ini/LoginURL.ini",
      L"conf_ini/LoginByPhoneURL.ini",
      L"conf_ini/ThirdLoginURL.ini",
      L"conf_ini/MainWebURL.ini",
      L"models",
  };
  return names;
}

namespace {

// F_OK asks for existence alone: a file without read permission passes, a dangling symbolic link
// does not.
bool Accessible(const std::wstring& path) { return ::access(common::NativePath(path).c_str(), F_OK) == 0; }

bool HasValue(const std::wstring& path, const wchar_t* section, const wchar_t* key) {
  // Values longer than the reader's 1024 characters are still "present".
  return !common::IniFile::ReadString(path, section, key).empty();
}

}  // namespace

std::wstring CheckFileRule(const std::wstring& exeDir, const FileRule& rule) {
  std::wstring path = exeDir + rule.name;
  if (!Accessible(path)) return L"文件丢失";
  bool passed = true;
  switch (rule.kind) {
    case kExistsOnly:
      break;
    case kServerAddress:
    case kServerAddressNoPath:
    case kServerAddressNoPort:
      // One expression serves three kinds, each exempting the part it lacks. With Host and Path
      // filled but no Port, kServerAddressNoPort passes and kServerAddress ends as "文件损坏".
      passed = HasValue(path, L"URL", L"Host") &&
               (rule.kind == kServerAddressNoPort || HasValue(path, L"PORT", L"Port")) &&
               (rule.kind == kServerAddressNoPath || HasValue(path, L"PATH", L"Path"));
      break;
    case kSystemName:
      passed = HasValue(path, L"system", L"name");
      break;
    // The kind is a plain int, so a rule can hold a value outside the enum; it is noticed only
    // once the file was found.
    default:
      return L"文件检测方式错误";
  }
  return passed ? L"" : L"文件损坏";
}

std::vector<FileFault> RunStartupFileCheck(const std::wstring& exeDir, const std::vector<FileRule>& rules,
                                           const std::atomic<bool>& cancel, bool* cancelled) {
  std::vector<FileFault> faults;
  if (cancelled) *cancelled = false;
  for (const FileRule& rule : rules) {
    // Faults found before the stop are still returned, so only *cancelled tells a partial list
    // from a complete one.
    if (cancel.load()) {
      if (cancelled) *cancelled = true;
      break;
    }
    std::wstring reason = CheckFileRule(exeDir, rule);
    if (!reason.empty()) faults.push_back({rule.name, reason});
  }
  return faults;
}

// The hint pointer must not be null. If only "a" and "b" are missing, they appear as "a、b" in list
// order and the result is 2; an empty list gives 1.
int CheckClientFilesPresence(const std::wstring& exeDir, const std::vector<std::wstring>& names, std::wstring* hint) {
  std::wstring missing;
  for (const std::wstring& name : names) {
    if (Accessible(exeDir + name)) continue;
    if (!missing.empty()) missing += L"、";
    missing += name;
  }
  if (missing.empty()) {
    *hint = L"正常";
    return 1;
  }
  *hint = L"缺失" + missing + L"文件,请检查安装包后重试";
  return 2;
}

int CheckClientFilesPresence(std::wstring* hint) {
  return CheckClientFilesPresence(common::GetExeDir(), ClientFilePresenceList(), hint);
}

}  // namespace checks
