#pragma once
// Well-known folders and small file-system helpers. Folders always end in "/". Paths are wide
// text; they reach the file system as UTF-8 (NativePath). Any thread; failures are quiet.
#include <cstdio>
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
// Where this account's module logs go: GetExeDir() + "log/" when that folder is this account's
// own (a real folder it owns and may write, or none yet in a program folder this account may
// write, then created), else the XDG state folder ($XDG_STATE_HOME when absolute, else
// ~/.local/state) + "/TavroWebExamSystem/log/", created 0700. So a package's root-owned log/
// serves root only and every other account logs in its own home, never into another's files.
std::wstring GetLogDir();
// The folder of this account's candidate pictures: GetCommonAppDataDir() + "tempImg/" (that folder
// is private; the pictures are deleted once sent and whatever is left at the next start).
std::wstring GetPictureDir();
std::wstring GetTempDir();     // $TMPDIR or /tmp/, with a trailing "/"
std::wstring GetHomeDir();     // $HOME, with a trailing "/"
std::wstring GetDesktopDir();  // XDG desktop folder, with a trailing "/"

// Normalises "\" to "/", then creates every prefix that ends at "/", shortest first. A last
// component without a trailing "/" is not created. Errors are ignored.
void MakeDirs(const std::wstring& path);
// As MakeDirs, but every folder it creates is 0700, and the last one (path up to its last "/") is
// made 0700 when it is this user's: for folders holding personal files.
void MakePrivateDirs(const std::wstring& path);
// Opens a native path for writing (created or emptied) with mode 0600, also when it existed with
// another mode. Null when it cannot be opened. For files that hold anything personal.
std::FILE* CreatePrivateFile(const std::string& nativePath);
// False for an empty path; otherwise whether the file or folder exists.
bool FileExists(const std::wstring& path);
// Deletes every file below path, recursing into folders; removes path itself when removeRoot.
void DeleteDirTree(const std::wstring& path, bool removeRoot);

std::string NativePath(const std::wstring& path);
// The file part after the last "/" or "\".
std::wstring FileNameOf(const std::wstring& path);

}  // namespace common
