/*
 * Exercises the path, folder, INI and server address helpers on real files in temporary folders.
 * Several helpers depend on process-wide state: the program folder override, an environment
 * variable, the umask and the locale. The tests set this state first and undo it at the end. The
 * INI reader is checked directly and also through ReadServerAddress, which looks for its files in
 * conf_ini/ below the program folder.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <sys/stat.h>

#include "common/IniFile.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/ServerAddress.h"
#include "common/Strings.h"
#include "platform/os/Os.h"
#include "support/TestSupport.h"

using namespace common;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(Paths, ExeDirIsFolderOfTheBinary) {
  std::wstring dir = GetExeDir();
  ASSERT_FALSE(dir.empty());
  // Folder paths end in a slash, so callers can append a file name directly, as the next check
  // does.
  EXPECT_EQ(dir.back(), L'/');
  EXPECT_TRUE(FileExists(dir + L"test_common"));
}

TEST(Paths, CommonAppDataFromEnvironment) {
  TempDir dir;
  os::SetEnv("TAVRO_COMMON_APPDATA", dir.path() + "appdata");
  // The getter does more than read the variable: it adds the missing trailing slash and creates
  // the folder.
  EXPECT_EQ(GetCommonAppDataDir(), dir.wpath() + L"appdata/");
  EXPECT_TRUE(FileExists(dir.wpath() + L"appdata/"));
  ::unsetenv("TAVRO_COMMON_APPDATA");
}

// The app-data folder (cookies, IM data) and the logs are this user's alone, whatever the umask
// and whatever mode an earlier version left the folder in.
TEST(Paths, AppDataFolderAndLogsArePrivate) {
  TempDir dir;
  // With a zero umask the resulting modes come from the code alone; a strict umask could hide a
  // folder created too open.
  mode_t oldMask = ::umask(0);
  auto mode = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 07777u;
  };
  os::SetEnv("TAVRO_COMMON_APPDATA", dir.path() + "a/new");
  GetCommonAppDataDir();
  EXPECT_EQ(mode(dir.File("a/new")), 0700u);
  ::mkdir(dir.File("old").c_str(), 0755);
  // This folder already exists with mode 0755, so the getter has to tighten it to 0700; setting
  // the mode only at creation would not be enough.
  os::SetEnv("TAVRO_COMMON_APPDATA", dir.path() + "old");
  GetCommonAppDataDir();
  EXPECT_EQ(mode(dir.File("old")), 0700u);
  ::unsetenv("TAVRO_COMMON_APPDATA");

  SetExeDirForTesting(dir.wpath());
  WriteLog(L"app.txt", "x");
  EXPECT_EQ(mode(NativePath(LogFilePath(L"app.txt"))), 0600u);
  SetExeDirForTesting(L"");
  ::umask(oldMask);
}

TEST(Paths, MakeDirsFileExistsDeleteTree) {
  TempDir dir;
  EXPECT_FALSE(FileExists(L""));
  // A backslash separates folders just like a slash.
  MakeDirs(dir.wpath() + L"a\\b/c");  // "c" has no trailing slash: not created
  EXPECT_TRUE(FileExists(dir.wpath() + L"a/b/"));
  EXPECT_FALSE(FileExists(dir.wpath() + L"a/b/c"));
  WriteFile(dir.File("a/b/f.txt"), "x");
  WriteFile(dir.File("a/g.txt"), "y");

  DeleteDirTree(dir.wpath() + L"a", false);  // files go, folders stay
  EXPECT_FALSE(FileExists(dir.wpath() + L"a/b/f.txt"));
  EXPECT_FALSE(FileExists(dir.wpath() + L"a/g.txt"));
  EXPECT_TRUE(FileExists(dir.wpath() + L"a/b/"));

  WriteFile(dir.File("a/b/f.txt"), "x");
  // The flag true removes the folders as well, including the top one, and a trailing backslash is
  // accepted.
  DeleteDirTree(dir.wpath() + L"a\\", true);
  EXPECT_FALSE(FileExists(dir.wpath() + L"a"));
  DeleteDirTree(L"", true);  // nothing happens
}

TEST(Paths, ReadServerAddress) {
  TempDir dir;
  SetExeDirForTesting(dir.wpath());
  MakeDirs(dir.wpath() + L"conf_ini/");
  struct Case {
    const char* name;
    std::string content;
    bool allowEmpty;
    std::wstring expected;
  };
  // The address is Host, then a colon and Port if there is one, then Path. A missing path gives an
  // empty result unless allowEmpty is set, but a missing host gives one even then. Section and key
  // names match in any case, spaces around values are dropped and enclosing quotes are removed.
  const Case cases[] = {
      {"full.ini", "[URL]\nHost=http://a.example\n[PORT]\nPort=8080\n[PATH]\nPath=/login?x=1\n", false,
       L"http://a.example:8080/login?x=1"},
      {"noport.ini", "[URL]\r\nHost=https://b\r\n[PORT]\r\nPort=\r\n[PATH]\r\nPath=/p\r\n", false, L"https://b/p"},
      {"nopath.ini", "[URL]\nHost=http://c\n[PORT]\nPort=81\n", false, L""},
      {"nopath2.ini", "[URL]\nHost=http://c\n[PORT]\nPort=81\n", true, L"http://c:81"},
      {"nohost.ini", "[URL]\nHost=\n[PATH]\nPath=/p\n", true, L""},
      {"case.ini", "[url]\nhost = http://d \n[path]\nPATH=/q\n", false, L"http://d/q"},
      {"quoted.ini", "[URL]\nHost=\"http://e\"\n[PORT]\nPort='82'\n[PATH]\nPath=\"/r\"\n", false, L"http://e:82/r"},
  };
  for (const auto& c : cases) {
    WriteFile(dir.File(std::string("conf_ini/") + c.name), c.content);
    EXPECT_EQ(ReadServerAddress(Utf8ToWide(c.name), c.allowEmpty), c.expected) << c.name;
  }
  EXPECT_EQ(ReadServerAddress(L"missing.ini", true), L"");
  SetExeDirForTesting(L"");
}

TEST(Paths, IniWriteKeepsOtherLines) {
  TempDir dir;
  std::wstring f = dir.wpath() + L"x.ini";
  // The file does not exist yet, so the caller's default comes back; the first write below creates
  // it.
  EXPECT_EQ(IniFile::ReadInt(f, L"DEBUG_LEVEL", L"output_level", 5), 5);
  ASSERT_TRUE(IniFile::WriteString(f, L"DEBUG_LEVEL", L"easemob_level", L"0"));
  ASSERT_TRUE(IniFile::WriteString(f, L"DEBUG_LEVEL", L"output_level", L"0"));
  ASSERT_TRUE(IniFile::WriteString(f, L"OTHER", L"k", L"中文"));
  // The lower-case section name must find the existing key and replace its value: output_level
  // then reads 2 while easemob_level beside it stays 0.
  ASSERT_TRUE(IniFile::WriteString(f, L"debug_level", L"output_level", L"2"));
  EXPECT_EQ(IniFile::ReadInt(f, L"DEBUG_LEVEL", L"easemob_level", 9), 0);
  EXPECT_EQ(IniFile::ReadInt(f, L"DEBUG_LEVEL", L"output_level", 9), 2);
  EXPECT_EQ(IniFile::ReadString(f, L"OTHER", L"k"), L"中文");
}

namespace {
// Writes the byte-order mark FF FE, then each 16-bit unit low byte first, so U+0041 becomes 41 00.
std::string Utf16Le(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}
}  // namespace

// Values lose one pair of enclosing quotes, and the file's bytes are read in the encoding they
// are in: a byte-order mark decides, otherwise UTF-8 when valid, else the locale's narrow text.
TEST(Paths, IniValuesQuotesAndEncodings) {
  TempDir dir;
  std::string saved = std::setlocale(LC_ALL, nullptr);
  // The last table row has no byte-order mark and is not valid UTF-8, so it can be decoded only
  // through a GBK locale.
  ASSERT_NE(std::setlocale(LC_ALL, "zh_CN.gbk"), nullptr) << "the zh_CN.GBK locale is part of the test machine";
  struct Case {
    const char* name;
    std::string bytes;
    std::wstring expected;
  };
  // Outer spaces are trimmed before the quotes are removed, so ' x ' keeps its inner spaces. A
  // quote without a partner, or inside the value, is ordinary text.
  const Case cases[] = {
      {"double", "[s]\nk=\"http://a/\"\n", L"http://a/"},
      {"single", "[s]\nk = ' x ' \n", L" x "},
      {"unpaired", "[s]\nk=\"x\n", L"\"x"},
      {"inner", "[s]\nk=a\"b\"c\n", L"a\"b\"c"},
      {"lone quote", "[s]\nk=\"\n", L"\""},
      {"utf8", "[s]\r\nk=考试\r\n", L"考试"},
      {"utf8 bom", "\xEF\xBB\xBF[s]\r\nk=考试\r\n", L"考试"},
      {"utf16le bom", Utf16Le(u"[s]\r\nk=\"请正对摄像头\"\r\n"), L"请正对摄像头"},
      {"gbk", "[s]\r\nk=\xBF\xBC\xCA\xD4\r\n", L"考试"},  // "考试" in GBK: not valid UTF-8
  };
  for (const auto& c : cases) {
    std::wstring f = dir.wpath() + Utf8ToWide(c.name) + L".ini";
    WriteFile(dir.File(std::string(c.name) + ".ini"), c.bytes);
    // The files use lower-case names and the lookup upper-case ones, so each row also relies on
    // matching that ignores case.
    EXPECT_EQ(IniFile::ReadString(f, L"S", L"K"), c.expected) << c.name;
  }
  // A UTF-16 file stays UTF-16 when a key is written into it.
  std::wstring f16 = dir.wpath() + L"utf16le bom.ini";
  ASSERT_TRUE(IniFile::WriteString(f16, L"s", L"n", L"中文"));
  std::string bytes = testsupport::ReadFile(dir.File("utf16le bom.ini"));
  // The mark must survive the rewrite, and both the new key and the old one must still decode.
  EXPECT_EQ(bytes.compare(0, 2, "\xFF\xFE"), 0);
  EXPECT_EQ(IniFile::ReadString(f16, L"s", L"n"), L"中文");
  EXPECT_EQ(IniFile::ReadString(f16, L"s", L"k"), L"请正对摄像头");
  std::setlocale(LC_ALL, saved.c_str());
}
