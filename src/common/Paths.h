#pragma once
// Well-known folders and small file-system helpers. Folders always end in "/". Paths are wide
// text; they reach the file system as UTF-8 (NativePath). Any thread; failures are quiet.
#include <string>

namespace common {

// Directory of the running executable, with a trailing "/".
std::wstring GetExeDir();
// Tests only: makes GetExeDir answer dir (with or without trailing "/"); empty restores.
void SetExeDirForTesting(const std::wstring& dir);

// TAVRO_COMMON_APPDATA if set, else /var/lib/TavroWebExamSystem/ when this user owns it (or can
// create it), else $XDG_DATA_HOME (default ~/.local/share) + /TavroWebExamSystem/; created if
// missing, and kept at mode 0700 (it holds cookies and IM data).
std::wstring GetCommonAppDataDir();
std::wstring GetTempDir();     // $TMPDIR or /tmp/, with a trailing "/"
std::wstring GetHomeDir();     // $HOME, with a trailing "/"
std::wstring GetDesktopDir();  // XDG desktop folder, with a trailing "/"

// Normalises "\" to "/", then creates every prefix that ends at "/", shortest first. A last
// component without a trailing "/" is not created. Errors are ignored.
void MakeDirs(const std::wstring& path);
// False for an empty path; otherwise whether the file or folder exists.
bool FileExists(const std::wstring& path);
// Deletes every file below path, recursing into folders; removes path itself when removeRoot.
void DeleteDirTree(const std::wstring& path, bool removeRoot);

std::string NativePath(const std::wstring& path);
// The file part after the last "/" or "\".
std::wstring FileNameOf(const std::wstring& path);

}  // namespace common
