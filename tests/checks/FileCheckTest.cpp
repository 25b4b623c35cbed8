#include <gtest/gtest.h>

#include <sys/stat.h>

#include "checks/FileCheck.h"
#include "common/Paths.h"
#include "support/TestSupport.h"

using namespace checks;

namespace {

// An installation with every file of both lists.
void MakeInstallation(const testsupport::TempDir& dir) {
  for (const std::wstring& name : ClientFilePresenceList()) {
    std::string path = common::NativePath(dir.wpath() + name);
    if (name == L"models") {
      ::mkdir(path.c_str(), 0755);
      continue;
    }
    common::MakeDirs(dir.wpath() + name);
    testsupport::WriteFile(path, "x");
  }
  for (const FileRule& rule : StartupFileRules()) {
    std::string path = common::NativePath(dir.wpath() + rule.name);
    if (!common::FileExists(dir.wpath() + rule.name)) testsupport::WriteFile(path, "x");
  }
}

}  // namespace

TEST(FileCheck, CompleteInstallationPassesBothChecks) {
  testsupport::TempDir dir;
  MakeInstallation(dir);
  std::atomic<bool> cancel{false};
  EXPECT_TRUE(RunStartupFileCheck(dir.wpath(), StartupFileRules(), cancel).empty());
  std::wstring hint;
  EXPECT_EQ(CheckClientFilesPresence(dir.wpath(), ClientFilePresenceList(), &hint), 1);
  EXPECT_EQ(hint, L"正常");
}

TEST(FileCheck, MissingFilesAreListedInRuleOrder) {
  testsupport::TempDir dir;
  MakeInstallation(dir);
  // Removed in reverse order: the reports still follow the lists.
  ::unlink(dir.File("dummy_cmd").c_str());
  ::unlink(dir.File("libHwStamp.so").c_str());
  std::atomic<bool> cancel{false};
  EXPECT_EQ(RunStartupFileCheck(dir.wpath(), StartupFileRules(), cancel),
            (std::vector<FileFault>{{L"libHwStamp.so", L"文件丢失"}, {L"dummy_cmd", L"文件丢失"}}));
  std::wstring hint;
  EXPECT_EQ(CheckClientFilesPresence(dir.wpath(), ClientFilePresenceList(), &hint), 2);
  EXPECT_EQ(hint, L"缺失libHwStamp.so、dummy_cmd文件,请检查安装包后重试");
}

TEST(FileCheck, FoldersAndFilesBothCountAsPresent) {
  testsupport::TempDir dir;
  ::mkdir(dir.File("models").c_str(), 0755);
  testsupport::WriteFile(dir.File("locales"), "a file where a folder is expected");
  std::wstring hint;
  EXPECT_EQ(CheckClientFilesPresence(dir.wpath(), {L"models", L"locales"}, &hint), 1);
  EXPECT_EQ(hint, L"正常");
}

TEST(FileCheck, RuleKindsTable) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("empty_port.ini"),
                         "[URL]\nHost=https://exam.example\n[PORT]\nPort=\n[PATH]\nPath=/login\n");
  testsupport::WriteFile(dir.File("full.ini"), "[URL]\nHost=h\n[PORT]\nPort=8080\n[PATH]\nPath=/p\n[system]\nname=n\n");
  testsupport::WriteFile(dir.File("no_path.ini"), "[URL]\nHost=h\n[PORT]\nPort=1\n");
  testsupport::WriteFile(dir.File("no_host.ini"), "[PORT]\nPort=1\n[PATH]\nPath=/p\n");
  struct Case {
    const wchar_t* name;
    int kind;
    const wchar_t* reason;
  } cases[] = {
      {L"empty_port.ini", 1, L"文件损坏"},
      {L"empty_port.ini", 4, L""},
      {L"empty_port.ini", 3, L"文件损坏"},
      {L"empty_port.ini", 2, L"文件损坏"},
      {L"full.ini", 1, L""},
      {L"full.ini", 2, L""},
      {L"no_path.ini", 3, L""},
      {L"no_path.ini", 1, L"文件损坏"},
      {L"no_host.ini", 4, L"文件损坏"},
      {L"full.ini", 5, L"文件检测方式错误"},
      {L"full.ini", -1, L"文件检测方式错误"},
      {L"missing.ini", 7, L"文件丢失"},
      {L"full.ini", 0, L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckFileRule(dir.wpath(), {c.name, c.kind}), c.reason)
        << common::NativePath(c.name) << " kind " << c.kind;
  }
}

TEST(FileCheck, CancelStopsBeforeTheNextRule) {
  testsupport::TempDir dir;
  std::atomic<bool> cancel{true};
  bool cancelled = false;
  EXPECT_TRUE(RunStartupFileCheck(dir.wpath(), StartupFileRules(), cancel, &cancelled).empty());
  EXPECT_TRUE(cancelled);
}
