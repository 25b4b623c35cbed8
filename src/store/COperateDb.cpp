/*
 * Opens the account's copy of an encrypted SQLite database and runs statements on it, with typed
 * reads and one typed write on top. Instance builds the shared store through Open, which refreshes
 * the copy, and the constructor then opens and keys it. GetMachineAddress and GetUserBaseInfo go
 * through ExceSelectSql, while UpdateMachineAddress prepares its own statement. All of them share
 * one handle and the open_ flag under mutex_, which is not recursive, so no method may call
 * another locking one while holding it.
 */
#include "store/COperateDb.h"

#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <cstdlib>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "store/DatabaseCopy.h"
#include "store/StoreSettings.h"

namespace store {
namespace {

constexpr const wchar_t* kLogName = L"operatedb.txt";

// Guards only the creation of g_instance; work on the handle is serialised by the store's own
// mutex_.
std::mutex g_instanceMutex;
std::unique_ptr<COperateDb> g_instance;

// Log texts are in the locale's narrow encoding; the literals here are UTF-8.
std::string Ansi(const std::string& utf8) { return common::Utf8ToAnsi(utf8); }

// Takes ownership of message and frees it, so callers must not touch it afterwards. Without a
// message it falls back to the handle's last error, then to the generic text for rc. Call it with
// the store's mutex held, since another statement on the handle would replace that last error.
std::string SqliteError(sqlite3* db, int rc, char* message) {
  std::string text;
  if (message) {
    text = message;
    sqlite3_free(message);
  } else if (db && sqlite3_errcode(db) != SQLITE_OK) {
    text = sqlite3_errmsg(db);
  } else {
    text = sqlite3_errstr(rc);
  }
  return text;
}

}  // namespace

// The lock is held through Open, so a second thread arriving early waits for the finished store. A
// store that failed to open is kept as well: later calls return the same closed object and do not
// repeat the copy.
COperateDb& COperateDb::Instance() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (!g_instance) g_instance = Open();
  return *g_instance;
}

std::unique_ptr<COperateDb> COperateDb::Open() {
  std::string pass = common::Settings::Instance().GetUtf8(kPassPhraseSection, kPassPhraseKey, kDefaultPassPhrase);
  // This account's own copy of the delivered file (DatabaseCopy.h); a copy that cannot be made
  // is logged and leaves the store closed, which the start reports.
  std::string error;
  if (!RefreshDatabaseCopy(DatabasePath(), AccountCopyPath(), &error)) {
    common::WriteLog(kLogName,
                     common::FormatNarrow("fun:[%s],dbfile:[%s],err:[%s]\r\n", "COperateDb::RefreshDatabaseCopy",
                                          common::WideToAnsi(DatabasePath()).c_str(), Ansi(error).c_str()));
    // Removes what is left of the copy so that the open below finds no file and fails, instead of
    // working on an outdated or partial one.
    std::remove(common::NativePath(AccountCopyPath()).c_str());
  }
  return std::make_unique<COperateDb>(AccountCopyPath(), std::move(pass));
}

std::wstring COperateDb::DatabasePath() { return common::GetExeDir() + kDatabaseFileName; }

std::wstring COperateDb::AccountCopyPath() { return common::GetCommonAppDataDir() + kDatabaseFileName; }

COperateDb::COperateDb(std::wstring path, std::string passPhrase)
    : path_(std::move(path)), passPhrase_(std::move(passPhrase)) {
  // The result is not checked because a failed open still yields a usable object, one whose
  // operations report that it is closed.
  OpenSqliteDB();
}

COperateDb::~COperateDb() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  open_ = false;
}

bool COperateDb::OpenSqliteDB() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Makes a repeated call harmless. After a failure open_ is still false, so calling again tries
  // the file anew.
  if (open_) return true;
  // Read-write, never create: a missing file must not turn into an empty database.
  int rc = sqlite3_open_v2(common::NativePath(path_).c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and it has to be closed too.
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    common::WriteLog(kLogName,
                     common::FormatNarrow("fun:[%s],dbfile:[%s],err:[%s],code:%d\r\n", "COperateDb::OpenSqliteDB",
                                          common::WideToAnsi(path_).c_str(), Ansi("打开文件失败").c_str(), rc));
    return true;
  }
  open_ = true;
  // The key must come before any statement touches the file. SQLCipher does not check it here: a
  // wrong pass phrase shows up as an error of the first statement that reads the database, while
  // IsOpen already says true.
  sqlite3_key(db_, passPhrase_.data(), static_cast<int>(passPhrase_.size()));
  return true;
}

bool COperateDb::IsOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

void COperateDb::LogSqlError(const char* function, const std::string& sql, const std::string& error) {
  common::WriteLog(kLogName, common::FormatNarrow("fun:[%s],sql:[%s],err:[%s]\r\n", function, Ansi(sql).c_str(),
                                                  Ansi(error).c_str()));
}

bool COperateDb::ExceSql(const std::string& sql, std::string* error) {
  error->clear();
  if (sql.empty()) {
    *error = "sql is not empty()!!!";
    return false;
  }
  bool ok = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) {
      *error = "db is not open!!!";
    } else {
      char* message = nullptr;
      int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
      ok = rc == SQLITE_OK;
      if (!ok) *error = SqliteError(db_, rc, message);
      else if (message) sqlite3_free(message);
    }
  }
  // Logged after the lock is released, so writing the log does not hold up other users of the
  // handle. An empty sql has returned earlier and leaves no log line.
  if (!error->empty()) LogSqlError("COperateDb::ExceSql", sql, *error);
  return ok;
}

bool COperateDb::ExceSelectSql(const std::string& sql, DbRows* rows, std::string* error) {
  error->clear();
  rows->clear();
  if (sql.empty()) {
    *error = "sql is not empty()!!!";
    return false;
  }
  bool ok = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) {
      *error = "db is not open!!!";
    } else {
      char** table = nullptr;
      char* message = nullptr;
      int rowCount = 0, columnCount = 0;
      // The result is one flat array, column names first and then the rows. With 2 columns and 1
      // row, table[0] and table[1] are names, and the second value is at 1 * 2 + 1 = 3.
      int rc = sqlite3_get_table(db_, sql.c_str(), &table, &rowCount, &columnCount, &message);
      ok = rc == SQLITE_OK;
      if (!ok) {
        *error = SqliteError(db_, rc, message);
      } else {
        if (message) sqlite3_free(message);
        // Row 0 of the table holds the column names.
        for (int r = 1; r <= rowCount; ++r) {
          // Keyed by column name, so if a query yields two columns of the same name, the later one
          // wins; give them aliases.
          DbRow row;
          for (int c = 0; c < columnCount; ++c) {
            const char* name = table[c];
            const char* value = table[r * columnCount + c];
            row[name ? name : ""] = value ? value : "";
          }
          rows->push_back(std::move(row));
        }
      }
      if (table) sqlite3_free_table(table);
    }
  }
  if (!error->empty()) LogSqlError("COperateDb::ExceSelectSql", sql, *error);
  return ok;
}

bool COperateDb::GetMachineAddress(std::wstring* address) {
  DbRows rows;
  std::string error;
  if (!ExceSelectSql("select Address,Flag from macAddress;", &rows, &error)) {
    common::WriteLog(kLogName, Ansi(error));
    return false;
  }
  if (rows.size() != 1) {
    common::WriteLog(kLogName, Ansi("select size 不是 1"));
    return false;
  }
  // Uses find rather than [] so that a missing column is an error, while a stored empty address
  // still succeeds.
  auto it = rows[0].find("Address");
  if (it == rows[0].end()) {
    common::WriteLog(kLogName, Ansi("Address 没有找到这个字段"));
    return false;
  }
  *address = common::Utf8ToWide(it->second);
  return true;
}

bool COperateDb::UpdateMachineAddress(const std::wstring& address) {
  static const char kSql[] = "update macAddress set Address = ?;";
  std::string error;
  bool ok = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) {
      error = "db is not open!!!";
    } else {
      sqlite3_stmt* statement = nullptr;
      int rc = sqlite3_prepare_v2(db_, kSql, -1, &statement, nullptr);
      if (rc == SQLITE_OK) {
        std::string text = common::WideToUtf8(address);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because text goes out of scope before the
        // statement is finalized.
        rc = sqlite3_bind_text(statement, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        if (rc == SQLITE_OK) rc = sqlite3_step(statement);
      }
      // A finished update gives SQLITE_DONE, not SQLITE_OK. It does so even when the table has no
      // rows, so true means the statement ran, not that a row changed.
      ok = rc == SQLITE_DONE;
      if (!ok) error = SqliteError(db_, rc, nullptr);
      // Also reached when preparing failed; statement is then null and finalizing it does nothing.
      sqlite3_finalize(statement);
    }
  }
  if (!ok) LogSqlError("COperateDb::UpdateMachineAddress", kSql, error);
  return ok;
}

bool COperateDb::GetUserBaseInfo(std::wstring* unitId, std::wstring* unitName, std::wstring* token, bool* thirdLogin,
                                 std::string* error) {
  static const char kSql[] = "select Token,schoolId,schoolName,thirdFild from baseInfo;";
  DbRows rows;
  if (!ExceSelectSql(kSql, &rows, error)) {
    LogSqlError("COperateDb::GetUserBaseInfo", kSql, *error);
    return false;
  }
  if (rows.size() != 1) {
    *error = "size is 0";
    LogSqlError("COperateDb::GetUserBaseInfo", kSql, *error);
    return false;
  }
  // The outputs are written only from here on, so a failed call leaves them as they were. A NULL
  // column arrives as empty text, which atol reads as 0, giving thirdLogin false; "1" gives true.
  DbRow& row = rows[0];
  *unitId = common::Utf8ToWide(row["schoolId"]);
  *unitName = common::Utf8ToWide(row["schoolName"]);
  *token = common::Utf8ToWide(row["Token"]);
  *thirdLogin = std::atol(row["thirdFild"].c_str()) != 0;
  return true;
}

}  // namespace store
