// make-unit-db: writes the delivered local database UserExamInfo.db (SQLCipher) for one unit.
//   make-unit-db --db FILE --unit-id ID --unit-name NAME --token TOKEN --third 0|1
//                [--address TEXT] [--settings FILE | --pass-phrase TEXT] [--force]
// The pass phrase is the client's setting [store] pass_phrase (from --settings, else the
// built-in default). An existing file is replaced only with --force. Values are bound as
// parameters, so any text is stored as it is.
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "common/Settings.h"
#include "common/Strings.h"
#include "store/StoreSettings.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: make-unit-db --db FILE --unit-id ID --unit-name NAME --token TOKEN "
               "--third 0|1 [--address TEXT] [--settings FILE | --pass-phrase TEXT] [--force]\n");
  return 2;
}

bool Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  std::fprintf(stderr, "make-unit-db: %s\n", message ? message : sqlite3_errmsg(db));
  sqlite3_free(message);
  return false;
}

bool Insert(sqlite3* db, const char* sql, const std::initializer_list<std::string>& values) {
  sqlite3_stmt* statement = nullptr;
  bool ok = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
  int index = 1;
  for (const std::string& v : values) {
    if (!ok) break;
    ok = sqlite3_bind_text(statement, index++, v.data(), static_cast<int>(v.size()),
                           SQLITE_TRANSIENT) == SQLITE_OK;
  }
  ok = ok && sqlite3_step(statement) == SQLITE_DONE;
  if (!ok) std::fprintf(stderr, "make-unit-db: %s\n", sqlite3_errmsg(db));
  sqlite3_finalize(statement);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  bool force = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--force") {
      force = true;
    } else if (arg.rfind("--", 0) == 0 && i + 1 < argc) {
      options[arg.substr(2)] = argv[++i];
    } else {
      return Usage();
    }
  }
  for (const char* required : {"db", "unit-id", "unit-name", "token", "third"})
    if (!options.count(required)) return Usage();
  for (const auto& [name, value] : options)
    if (name != "db" && name != "unit-id" && name != "unit-name" && name != "token" &&
        name != "third" && name != "address" && name != "settings" && name != "pass-phrase")
      return Usage();

  std::string pass;
  if (options.count("pass-phrase")) {
    pass = options["pass-phrase"];
  } else {
    if (options.count("settings"))
      common::Settings::Instance().LoadFrom(common::Utf8ToWide(options["settings"]));
    pass = common::Settings::Instance().GetUtf8(store::kPassPhraseSection, store::kPassPhraseKey,
                                                store::kDefaultPassPhrase);
  }
  const std::string& path = options["db"];
  if (::access(path.c_str(), F_OK) == 0) {
    if (!force) {
      std::fprintf(stderr, "make-unit-db: %s exists (use --force to replace it)\n", path.c_str());
      return 1;
    }
    if (::unlink(path.c_str()) != 0) {
      std::perror("make-unit-db");
      return 1;
    }
  }

  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    std::fprintf(stderr, "make-unit-db: cannot create %s: %s\n", path.c_str(),
                 db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return 1;
  }
  sqlite3_key(db, pass.data(), static_cast<int>(pass.size()));
  bool ok = Exec(db, "begin;") &&
            Exec(db, "create table macAddress (Address text, Flag text);") &&
            Exec(db, "create table baseInfo (Token text, schoolId text, schoolName text, "
                     "thirdFild text);") &&
            Insert(db, "insert into macAddress (Address, Flag) values (?, ?);",
                   {options.count("address") ? options["address"] : std::string(), "0"}) &&
            Insert(db, "insert into baseInfo (Token, schoolId, schoolName, thirdFild) "
                       "values (?, ?, ?, ?);",
                   {options["token"], options["unit-id"], options["unit-name"], options["third"]}) &&
            Exec(db, "commit;");
  sqlite3_close(db);
  if (!ok) {
    ::unlink(path.c_str());
    return 1;
  }
  return 0;
}
