#pragma once
// The two checks of the installation beside the executable:
//  - the start-up file check (CFileCheckUI): a short rule list, every rule with a kind of test,
//    every bad file reported with its reason;
//  - the presence check of the environment check run: a longer list of names that must exist.
// Names are relative to GetExeDir(); "exists" means the path can be accessed at all, so folders
// ("models") and names below a folder ("conf_ini/LoginURL.ini") are tested the same way.
//
// Installation layout of this build (what the lists name):
//   TavroWebExamSystem      the program (also every browser helper process)
//   libHwStamp.so           the disk serial reader, loaded at run time
//   dummy_cmd               the harmless stand-in that ComSpec/SHELL point at
//   UserExamInfo.db         the encrypted local database
//   settings.ini            service addresses, keys and pass phrases
//   config.ini              input-method rules
//   face_check_config.ini   face-window texts
//   conf_ini/               LoginURL.ini, LoginByPhoneURL.ini, ThirdLoginURL.ini, MainWebURL.ini
//   models/                 the face cascade files (from the system's OpenCV data)
// The skin is linked into the program; Qt, Qt WebEngine and the other libraries come from the
// system's packages and are not part of the installation.
//
// Pure functions of the file system; any thread.
#include <atomic>
#include <string>
#include <vector>

namespace checks {

// Kinds of test after a file was found to exist.
enum FileCheckKind : int {
  kExistsOnly = 0,
  kServerAddress = 1,        // [URL] Host, [PORT] Port and [PATH] Path non-empty
  kSystemName = 2,           // [system] name non-empty
  kServerAddressNoPath = 3,  // as 1 without Path
  kServerAddressNoPort = 4,  // as 1 without Port
};

struct FileRule {
  std::wstring name;
  int kind = kExistsOnly;
};

struct FileFault {
  std::wstring name;
  std::wstring reason;  // "文件丢失", "文件损坏" or "文件检测方式错误"
  bool operator==(const FileFault&) const = default;
};

// The start-up rule list, in check order.
const std::vector<FileRule>& StartupFileRules();
// The presence list of the environment check, in check order.
const std::vector<std::wstring>& ClientFilePresenceList();

// One rule against exeDir (with a trailing "/"): the empty text when it passes, else the reason.
std::wstring CheckFileRule(const std::wstring& exeDir, const FileRule& rule);

// Every rule in order while cancel stays clear (tested before each rule). *cancelled (when given)
// tells whether the run stopped early.
std::vector<FileFault> RunStartupFileCheck(const std::wstring& exeDir, const std::vector<FileRule>& rules,
                                           const std::atomic<bool>& cancel, bool* cancelled = nullptr);

// Check status 1 (passed) or 2 (failed) and the hint: "正常", or
// "缺失%s文件,请检查安装包后重试" with the missing names joined by "、".
int CheckClientFilesPresence(const std::wstring& exeDir, const std::vector<std::wstring>& names, std::wstring* hint);
// The environment check's step: the presence list against GetExeDir().
int CheckClientFilesPresence(std::wstring* hint);

}  // namespace checks
