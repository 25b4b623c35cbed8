#pragma once
// The encrypted local database UserExamInfo.db (SQLCipher, keyed with the pass phrase setting
// [store] pass_phrase). It holds the unit (school) data and the machine identity slot; the
// program never creates the file or its tables, they are delivered filled in beside the
// executable. The process's instance works on this account's private copy of that file
// (DatabaseCopy.h); the delivered file is only read.
// One process-wide instance, created (and opened) on first use; one mutex serialises every use
// of the handle. Failures are logged to operatedb.txt and reported by the result.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace store {

// One result row: column name -> value (UTF-8 as stored; NULL gives the empty text).
using DbRow = std::map<std::string, std::string>;
using DbRows = std::vector<DbRow>;

class COperateDb {
 public:
  // The process-wide instance at AccountCopyPath() (brought up to date with DatabasePath() first),
  // keyed with the pass phrase setting.
  static COperateDb& Instance();
  // A store made as the instance is, at the current folders and settings (the instance is made
  // by this on first use; tests make their own to open it afresh, as a later start would).
  static std::unique_ptr<COperateDb> Open();
  // The delivered file: GetExeDir() + "UserExamInfo.db".
  static std::wstring DatabasePath();
  // This account's copy: GetCommonAppDataDir() + "UserExamInfo.db".
  static std::wstring AccountCopyPath();

  // Opens path (which must exist) and applies passPhrase.
  COperateDb(std::wstring path, std::string passPhrase);
  ~COperateDb();
  COperateDb(const COperateDb&) = delete;
  COperateDb& operator=(const COperateDb&) = delete;

  // Opens the file once and applies the pass phrase. Always true; an open failure is logged and
  // leaves the store closed, which every later operation reports.
  bool OpenSqliteDB();
  bool IsOpen() const;

  // Runs sql (UTF-8). False with SQLite's message (or this store's) in *error.
  bool ExceSql(const std::string& sql, std::string* error);
  // Runs a query and returns its rows.
  bool ExceSelectSql(const std::string& sql, DbRows* rows, std::string* error);

  // The stored machine identity (empty until the first start on a machine). False unless
  // macAddress has exactly one row with an Address column.
  bool GetMachineAddress(std::wstring* address);
  // Stores the machine identity (bound as a parameter, never spliced into the SQL text).
  bool UpdateMachineAddress(const std::wstring& address);
  // The unit data of the single baseInfo row; thirdLogin is thirdFild read with atol, non-zero
  // meaning true. Not exactly one row: false with "size is 0".
  bool GetUserBaseInfo(std::wstring* unitId, std::wstring* unitName, std::wstring* token, bool* thirdLogin,
                       std::string* error);

 private:
  void LogSqlError(const char* function, const std::string& sql, const std::string& error);

  std::wstring path_;
  std::string passPhrase_;
  mutable std::mutex mutex_;
  sqlite3* db_ = nullptr;
  bool open_ = false;
};

}  // namespace store
