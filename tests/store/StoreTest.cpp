#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/Log.h"
#include "common/Md5.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "platform/os/DynamicLibrary.h"
#include "store/COperateDb.h"
#include "store/MachineCode.h"
#include "store/StoreWarmUp.h"
#include "store/UnitData.h"
#include "support/TestSupport.h"

using store::COperateDb;

namespace {

std::string RunShell(const std::string& command, const std::string& input = "") {
  std::string full = command + (input.empty() ? "" : " <<'EOF'\n" + input + "\nEOF\n");
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(full.c_str(), "r"), ::pclose);
  std::string out;
  char buffer[512];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The identity this machine gives through the real library.
std::wstring ExpectedIdentity() {
  os::DynamicLibrary library;
  EXPECT_TRUE(library.Load(testsupport::BinDir() + "libHwStamp.so"));
  auto hwStamp = reinterpret_cast<const char* (*)()>(library.Symbol("HwStamp"));
  return hwStamp ? common::Utf8ToWide(common::Md5Hex(hwStamp())) : L"";
}

const char kTables[] =
    "create table macAddress (Address text, Flag text);"
    "create table baseInfo (Token text, schoolId text, schoolName text, thirdFild text);";

class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    // The account's copy of the database goes to this case's own application-data folder.
    const char* appData = std::getenv("TAVRO_COMMON_APPDATA");
    savedAppData_ = appData ? appData : "";
    ::setenv("TAVRO_COMMON_APPDATA", dir_.File("appdata").c_str(), 1);
    common::SetExeDirForTesting(dir_.wpath());
    common::Settings::Instance().LoadFrom(dir_.wpath() + L"settings.ini");
  }
  void TearDown() override {
    db_.reset();
    common::Settings::Instance().LoadFrom(L"");
    common::SetExeDirForTesting(L"");
    ::setenv("TAVRO_COMMON_APPDATA", savedAppData_.c_str(), 1);
  }

  // The delivered file beside the program, and the account's copy the store works on.
  std::string DbPath() const { return dir_.File("UserExamInfo.db"); }
  std::string CopyPath() const { return dir_.File("appdata/UserExamInfo.db"); }

  void InstallLibrary(const std::string& built = "libHwStamp.so") {
    ASSERT_EQ(::symlink((testsupport::BinDir() + built).c_str(), dir_.File("libHwStamp.so").c_str()), 0);
  }
  // The delivered database, written by the make-unit-db tool.
  void MakeDb(const std::string& extra = "", const std::string& name = "测试学校", const std::string& third = "1") {
    std::string command = "'" + testsupport::BinDir() + "make-unit-db' --db '" + DbPath() +
                          "' --unit-id 1234 --unit-name '" + name + "' --token tok-1 --third " + third + " " + extra +
                          " 2>&1";
    ASSERT_EQ(RunShell(command), "");
    ASSERT_TRUE(common::FileExists(common::Utf8ToWide(DbPath())));
  }
  // Statements through the sqlcipher command-line program, keyed like the client: on the
  // delivered file (what the platform delivers), or on the account's copy (what the store wrote).
  std::string Sqlcipher(const std::string& sql, const std::string& pass = "quodvexbilant") {
    return SqlcipherOn(DbPath(), sql, pass);
  }
  std::string Stored(const std::string& sql, const std::string& pass = "quodvexbilant") {
    return SqlcipherOn(CopyPath(), sql, pass);
  }
  static std::string SqlcipherOn(const std::string& file, const std::string& sql, const std::string& pass) {
    return RunShell("sqlcipher '" + file + "' 2>&1", "PRAGMA key='" + pass + "';\n" + sql);
  }
  // The store as a start opens it: at the folders and settings of the moment, once.
  std::function<COperateDb&()> ThisStart() {
    return [this]() -> COperateDb& {
      if (!db_) db_ = COperateDb::Open();
      return *db_;
    };
  }
  std::wstring Load() {
    std::wstring error, notice;
    bool ok = store::LoadUnitData(ThisStart(), &unitId_, &unitName_, &token_, &third_, &error, &notice);
    EXPECT_EQ(ok, error.empty());
    if (!notice.empty()) boxes_.push_back(notice);  // what the caller shows in a box
    return error;
  }
  std::string LogText() { return testsupport::ReadFile(common::NativePath(common::LogFilePath(L"operatedb.txt"))); }

  testsupport::TempDir dir_;
  std::unique_ptr<COperateDb> db_;  // the store of the "start" under test; reset: the next start
  std::string savedAppData_;
  std::vector<std::wstring> boxes_;
  std::wstring unitId_, unitName_, token_;
  bool third_ = false;
};

}  // namespace

TEST_F(Store, MissingDatabaseStopsBeforeTheDiskLibrary) {
  // No library either: had it been asked for, a message box would have said so.
  EXPECT_EQ(Load(), L"缺失数据库文件！");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(common::FileExists(common::Utf8ToWide(DbPath())));
}

TEST_F(Store, FirstStartStoresTheIdentityAndReadsTheUnit) {
  MakeDb();
  InstallLibrary();
  EXPECT_EQ(Load(), L"");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(unitId_, L"1234");
  EXPECT_EQ(unitName_, L"测试学校");
  EXPECT_EQ(token_, L"tok-1");
  EXPECT_TRUE(third_);
  std::wstring identity = ExpectedIdentity();
  EXPECT_TRUE(std::regex_match(common::WideToUtf8(identity), std::regex("[0-9a-f]{32}")));
  EXPECT_EQ(Stored("select Address from macAddress;"), common::WideToUtf8(identity));
  EXPECT_EQ(store::GetMachineCode(), identity);
}

TEST_F(Store, StoredIdentityIsLeftAsItIs) {
  const std::string stored = "0123456789abcdef0123456789abcdef";
  MakeDb("--address " + stored, "Unit", "0");
  InstallLibrary();
  for (int start = 0; start < 2; ++start) {
    db_.reset();
    EXPECT_EQ(Load(), L"");
    EXPECT_FALSE(third_);
    EXPECT_EQ(Stored("select Address from macAddress;"), stored);
  }
}

TEST_F(Store, NullAddressCountsAsEmptyAndIsReplaced) {
  Sqlcipher(std::string(kTables) +
            "insert into macAddress values (NULL, NULL);"
            "insert into baseInfo values ('t', '77', 'Null School', 'x');");
  ASSERT_EQ(Sqlcipher("select count(*) from macAddress where Address is null;"), "1");
  InstallLibrary();
  EXPECT_EQ(Load(), L"");
  EXPECT_EQ(unitId_, L"77");
  EXPECT_FALSE(third_);  // atol("x") is 0
  EXPECT_EQ(Stored("select Address from macAddress;"), common::WideToUtf8(ExpectedIdentity()));
}

TEST_F(Store, RowCountsOtherThanOne) {
  Sqlcipher(std::string(kTables) +
            "insert into macAddress values ('', '0');"
            "insert into baseInfo values ('t', '1', 'A', '1');"
            "insert into baseInfo values ('t', '2', 'B', '1');");
  InstallLibrary();
  EXPECT_EQ(Load(), L"获取初始化数据错误！");
  std::wstring id, name, token;
  bool third = false;
  std::string error;
  EXPECT_FALSE(COperateDb::Instance().GetUserBaseInfo(&id, &name, &token, &third, &error));
  EXPECT_EQ(error, "size is 0");
  EXPECT_NE(LogText().find("fun:[COperateDb::GetUserBaseInfo],sql:[select Token,schoolId,"
                           "schoolName,thirdFild from baseInfo;],err:[size is 0]\r\n"),
            std::string::npos);

  // Two identity rows: the identity cannot be read.
  Sqlcipher("delete from baseInfo where schoolId = '2'; insert into macAddress values ('', '0');");
  db_.reset();
  EXPECT_EQ(Load(), L"访问数据库失败！");
  EXPECT_NE(LogText().find("select size"), std::string::npos);
}

TEST_F(Store, PassPhraseComesFromTheSettingsAndAWrongOneFails) {
  testsupport::WriteFile(dir_.File("tool.ini"), "[store]\npass_phrase=otherphrase13\n");
  MakeDb("--settings '" + dir_.File("tool.ini") + "'");
  InstallLibrary();
  std::string before = testsupport::ReadFile(DbPath());
  // The client still has the default pass phrase.
  EXPECT_EQ(Load(), L"访问数据库失败！");
  EXPECT_EQ(testsupport::ReadFile(DbPath()), before);
  EXPECT_NE(LogText().find("file is encrypted or is not a database"), std::string::npos);

  testsupport::WriteFile(dir_.File("settings.ini"), "[store]\npass_phrase=otherphrase13\n");
  common::Settings::Instance().LoadFrom(dir_.wpath() + L"settings.ini");
  db_.reset();
  EXPECT_EQ(Load(), L"");
  EXPECT_EQ(unitName_, L"测试学校");
  EXPECT_EQ(Stored("select Address from macAddress;", "otherphrase13"), common::WideToUtf8(ExpectedIdentity()));
  EXPECT_EQ(LogText().find("otherphrase13"), std::string::npos);
}

TEST_F(Store, MissingOrBrokenDiskLibrary) {
  struct Case {
    const char* library;  // built in the bin folder; null: none installed
    const wchar_t* box;
  } cases[] = {
      {nullptr, L"获取函数地址失败！"},
      {"libFakeHwStamp_NOEXPORT.so", L"获取函数地址失败！"},
      {"libFakeHwStamp_NULL.so", L"函数返回值char* 为空！"},
      {"libFakeHwStamp_EMPTY.so", L"获取的机器码为空！"},
  };
  MakeDb();
  for (const Case& c : cases) {
    boxes_.clear();
    ::unlink(dir_.File("libHwStamp.so").c_str());
    if (c.library) InstallLibrary(c.library);
    db_.reset();
    EXPECT_EQ(Load(), L"获取系统信息出错！") << (c.library ? c.library : "none");
    EXPECT_EQ(boxes_, std::vector<std::wstring>{c.box}) << (c.library ? c.library : "none");
    EXPECT_EQ(Sqlcipher("select quote(Address) from macAddress;"), "''");
    EXPECT_FALSE(common::FileExists(common::Utf8ToWide(CopyPath())));  // the store was never opened
  }
}

TEST_F(Store, OperationsReportTheirErrors) {
  // A missing file is not created: the store stays closed and says so.
  {
    COperateDb db(dir_.wpath() + L"missing.db", "quodvexbilant");
    EXPECT_FALSE(db.IsOpen());
    std::string error;
    EXPECT_FALSE(db.ExceSql("select 1;", &error));
    EXPECT_EQ(error, "db is not open!!!");
    EXPECT_FALSE(db.ExceSql("", &error));
    EXPECT_EQ(error, "sql is not empty()!!!");
    EXPECT_FALSE(db.UpdateMachineAddress(L"00"));
    EXPECT_FALSE(common::FileExists(dir_.wpath() + L"missing.db"));
    EXPECT_NE(LogText().find("fun:[COperateDb::OpenSqliteDB],dbfile:[" + dir_.File("missing.db") + "],err:[" +
                             common::Utf8ToAnsi("打开文件失败") + "],code:14\r\n"),
              std::string::npos);
  }
  MakeDb();
  COperateDb db(common::Utf8ToWide(DbPath()), "quodvexbilant");
  std::string error;
  EXPECT_FALSE(db.ExceSql("update nowhere set x = 1;", &error));
  EXPECT_EQ(error, "no such table: nowhere");
  EXPECT_NE(LogText().find("fun:[COperateDb::ExceSql],sql:[update nowhere set x = 1;],"
                           "err:[no such table: nowhere]\r\n"),
            std::string::npos);
  store::DbRows rows;
  ASSERT_TRUE(db.ExceSelectSql("select Address, NULL as Nothing, Flag from macAddress;", &rows, &error));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (store::DbRow{{"Address", ""}, {"Nothing", ""}, {"Flag", "0"}}));
  // The identity is a bound value: quotes in it stay text.
  EXPECT_TRUE(db.UpdateMachineAddress(L"x'; drop table baseInfo; --"));
  std::wstring address;
  EXPECT_TRUE(db.GetMachineAddress(&address));
  EXPECT_EQ(address, L"x'; drop table baseInfo; --");
  std::wstring id, name, token;
  bool third = false;
  EXPECT_TRUE(db.GetUserBaseInfo(&id, &name, &token, &third, &error));

  // A failed query is logged by the query, and the identity read adds the bare error text.
  EXPECT_EQ(Sqlcipher("drop table macAddress;"), "");
  EXPECT_FALSE(db.ExceSelectSql("select Address,Flag from macAddress;", &rows, &error));
  EXPECT_EQ(error, "no such table: macAddress");
  EXPECT_NE(LogText().find("fun:[COperateDb::ExceSelectSql],sql:[select Address,Flag from "
                           "macAddress;],err:[no such table: macAddress]\r\n"),
            std::string::npos);
  EXPECT_EQ(LogText().find("\r\nno such table: macAddress"), std::string::npos);
  EXPECT_FALSE(db.GetMachineAddress(&address));
  EXPECT_NE(LogText().find("\r\nno such table: macAddress"), std::string::npos);
}

// The background open during the checks only reads: the identity is still written by the load at
// its step (a first start stays a first start), a missing database is neither created nor
// reported by it, and the load's answer is the same as without it.
TEST_F(Store, WarmUpOnlyReadsAndTheLoadStillDecides) {
  {
    store::StoreWarmUp warmUp(ThisStart());
    warmUp.Start();
    warmUp.Wait();
    EXPECT_FALSE(warmUp.warmed());
    EXPECT_FALSE(common::FileExists(common::Utf8ToWide(DbPath())));
  }
  MakeDb();
  InstallLibrary();
  store::StoreWarmUp warmUp(ThisStart());
  warmUp.Start();
  warmUp.Wait();
  EXPECT_TRUE(warmUp.warmed());
  EXPECT_EQ(Stored("select count(*) from macAddress where Address is not null and Address != '';"), "0");
  EXPECT_EQ(Load(), L"");
  EXPECT_EQ(unitId_, L"1234");
  EXPECT_EQ(Stored("select Address from macAddress;"), common::WideToUtf8(ExpectedIdentity()));
}

// The store works on the account's own copy: the delivered file is never written (not even a
// journal beside it), the copy is private, and it is made again when the delivered file's
// content changes, also when its time stamp does not.
TEST_F(Store, TheAccountsCopyFollowsTheDeliveredFileWhichStaysUntouched) {
  MakeDb();
  InstallLibrary();
  auto mode = [](const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
  };
  auto mtime = [](const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  };
  const std::string delivered = testsupport::ReadFile(DbPath());
  const std::string deliveredTime = mtime(DbPath());
  auto programFolder = [&] {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) names.insert(e.path().filename().string());
    return names;
  };
  const std::set<std::string> before = programFolder();

  EXPECT_EQ(Load(), L"");
  const std::string identity = common::WideToUtf8(ExpectedIdentity());
  EXPECT_EQ(Stored("select Address from macAddress;"), identity);
  EXPECT_EQ(testsupport::ReadFile(DbPath()), delivered);
  EXPECT_EQ(mtime(DbPath()), deliveredTime);
  std::set<std::string> after = programFolder();
  after.erase("log");  // this folder is the test's own, so its logs are here
  after.erase("appdata");
  EXPECT_EQ(after, before);
  EXPECT_EQ(mode(CopyPath()), 0600u);
  EXPECT_EQ(mode(dir_.File("appdata")), 0700u);

  // The same delivery again (another time stamp): the copy and what it holds stay.
  Stored("update macAddress set Flag = 'kept';");
  testsupport::WriteFile(DbPath(), delivered);
  db_.reset();
  EXPECT_EQ(Load(), L"");
  EXPECT_EQ(Stored("select Flag from macAddress;"), "kept");

  // A new delivery with the old time stamp: copied again, the identity written again.
  MakeDb("--force", "新学校");
  ASSERT_EQ(RunShell("touch -d @" + deliveredTime + " '" + DbPath() + "'"), "");
  db_.reset();
  EXPECT_EQ(Load(), L"");
  EXPECT_EQ(unitName_, L"新学校");
  EXPECT_EQ(Stored("select Address || '|' || Flag from macAddress;"), identity + "|0");

  // No room for the copy (the application-data folder cannot be made): the start says so, and
  // the delivered file is still not opened instead.
  testsupport::WriteFile(dir_.File("blocked"), "");
  ::setenv("TAVRO_COMMON_APPDATA", dir_.File("blocked/appdata").c_str(), 1);
  db_.reset();
  const std::string now = testsupport::ReadFile(DbPath());
  EXPECT_EQ(Load(), L"访问数据库失败！");
  EXPECT_NE(LogText().find("fun:[COperateDb::RefreshDatabaseCopy],dbfile:[" + DbPath() + "],err:[cannot create "),
            std::string::npos)
      << LogText();
  EXPECT_EQ(testsupport::ReadFile(DbPath()), now);
}
