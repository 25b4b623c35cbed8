// make-unit-db: writes the delivered local database UserExamInfo.db (SQLCipher) for one unit.
//   make-unit-db --db FILE --unit-id ID --unit-name NAME --token TOKEN --third 0|1
//                [--address TEXT] [--settings FILE | --pass-phrase-file FILE] [--force]
// The pass phrase is the client's setting [store] pass_phrase (from --settings, else the
// built-in default), or the first line of --pass-phrase-file: never the command line, which
// every account on the machine can read. An existing file is replaced only with --force. Values
// are bound as parameters, so any text is stored as it is. Command-line conventions:
// tools/cli/ToolCli.h.
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "cli/ToolCli.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "store/StoreSettings.h"

namespace {

// The English text comes first and the Chinese second, with the same content in both. An option
// added to the parsing in main needs its line in each text, and each text holds exactly one %s.
constexpr toolcli::Bilingual kHelp = {
    "Usage: %s --db FILE --unit-id ID --unit-name NAME --token TOKEN --third 0|1\n"
    "          [--address TEXT] [--settings FILE | --pass-phrase-file FILE] [--force]\n"
    "Writes the unit's encrypted database (UserExamInfo.db) that the institution delivers into the\n"
    "exam client's program folder.\n"
    "\n"
    "  --db FILE                the database to write (its folder must exist)\n"
    "  --unit-id ID             the unit's (school's) number on the exam platform, digits only\n"
    "  --unit-name NAME         the unit's name\n"
    "  --token TOKEN            the unit's token from the exam platform\n"
    "  --third 0|1              1: the client's logins go to the unit's login (ThirdLoginURL.ini),\n"
    "                           0: to the platform's (LoginURL.ini, LoginByPhoneURL.ini)\n"
    "  --address TEXT           the stored machine address (default: empty, the client fills it in)\n"
    "  --settings FILE          take the pass phrase from this settings.ini ([store] pass_phrase);\n"
    "                           use the settings.ini delivered with the database\n"
    "  --pass-phrase-file FILE  take the pass phrase from the first line of FILE instead\n"
    "  --force                  replace FILE when it exists\n"
    "  --help                   this help\n"
    "  --version                the version\n"
    "Without --settings and --pass-phrase-file the client's built-in pass phrase is used.\n"
    "\n"
    "Exit status: 0 written, 1 not written, 2 wrong command line.\n",
    "用法: %s --db 文件 --unit-id 编号 --unit-name 名称 --token 令牌 --third 0|1\n"
    "          [--address 文本] [--settings 文件 | --pass-phrase-file 文件] [--force]\n"
    "写出机构随安装交付到考试客户端程序文件夹中的单位加密数据库(UserExamInfo.db)。\n"
    "\n"
    "  --db 文件                 要写出的数据库(其文件夹必须存在)\n"
    "  --unit-id 编号            单位(学校)在考试平台上的编号, 只能是数字\n"
    "  --unit-name 名称          单位名称\n"
    "  --token 令牌              考试平台给单位的令牌\n"
    "  --third 0|1               1: 客户端的登录发往单位的登录地址(ThirdLoginURL.ini),\n"
    "                            0: 发往平台的登录地址(LoginURL.ini、LoginByPhoneURL.ini)\n"
    "  --address 文本            存储的机器地址(默认: 空, 由客户端填写)\n"
    "  --settings 文件           从这个 settings.ini 取口令([store] pass_phrase);\n"
    "                            请用与数据库一起交付的 settings.ini\n"
    "  --pass-phrase-file 文件   改从文件的第一行取口令\n"
    "  --force                   文件已存在时替换它\n"
    "  --help                    显示本帮助\n"
    "  --version                 显示版本\n"
    "不给 --settings 和 --pass-phrase-file 时使用客户端内置的口令。\n"
    "\n"
    "退出状态: 0 已写出, 1 未写出, 2 命令行有误。\n"};

// The first line of a file (without its line end); false when it cannot be read.
bool ReadFirstLine(const std::string& path, std::string* line) {
  std::ifstream in(path);
  // getline fails on a file with no bytes at all, so that gives false. A file that starts with a
  // blank line gives true and an empty string, which is why the caller also tests for an empty
  // pass phrase.
  if (!in || !std::getline(in, *line)) return false;
  // getline drops only the "\n", so a file with Windows line ends would leave "\r" as the last
  // byte of the pass phrase and produce a different key: "abc\r\n" has to give "abc".
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

// Runs SQL that takes no values and returns no rows of interest. On failure the message goes to
// Fail here, so the caller only has to stop and clean up.
bool Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  // SQLite may leave the message null even on an error, for example when memory runs out; the
  // connection's own error text then stands in.
  toolcli::Fail(toolcli::kFailed, message ? message : sqlite3_errmsg(db));
  // The message was allocated by SQLite and has to go back through its own free function, which
  // accepts null.
  sqlite3_free(message);
  return false;
}

// Runs one insert with the values bound in list order to the ? marks of the SQL. Give as many
// values as marks: a missing one would be stored as NULL, and one too many makes the bind fail, so
// no row is written.
bool Insert(sqlite3* db, const char* sql, const std::initializer_list<std::string>& values) {
  sqlite3_stmt* statement = nullptr;
  bool ok = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
  // SQLite numbers parameters from 1, not 0.
  int index = 1;
  for (const std::string& v : values) {
    if (!ok) break;
    // The explicit length stores the text by its byte count instead of by a terminator.
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the statement doesn't depend on the
    // lifetime of the string.
    ok = sqlite3_bind_text(statement, index++, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) == SQLITE_OK;
  }
  // An insert yields no rows, so success is SQLITE_DONE and not SQLITE_ROW.
  ok = ok && sqlite3_step(statement) == SQLITE_DONE;
  // The error text belongs to the connection's latest call, so it is fetched before the statement
  // is finalized.
  if (!ok) toolcli::Fail(toolcli::kFailed, sqlite3_errmsg(db));
  // Reached on every path, also after a failed prepare, where the statement is null and this does
  // nothing. A statement left open would keep sqlite3_close from closing the database.
  sqlite3_finalize(statement);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto done = toolcli::Start(argc, argv, kHelp)) return *done;
  // Options that take a value. A new one is added here, and also to the list of required names
  // below if it can't be left out.
  static const char* const kValued[] = {"--db",    "--unit-id", "--unit-name", "--token",
                                        "--third", "--address", "--settings",  "--pass-phrase-file"};
  // Keyed by the option name without its dashes. An entry exists only for an option that was
  // given, so count() tells "not given" from "given but empty"; reading an absent name with []
  // would create it.
  std::map<std::string, std::string> options;
  bool force = false;
  toolcli::Args args(argc, argv);
  while (args.Next()) {
    if (args.Is("--force")) {
      if (!args.Flag()) return toolcli::kUsage;
      force = true;
      continue;
    }
    bool known = false;
    for (const char* name : kValued) {
      if (!args.Is(name)) continue;
      known = true;
      // name + 2 skips the two dashes: "--unit-id" is stored under "unit-id".
      if (!args.Value(&options[name + 2])) return toolcli::kUsage;
    }
    if (!known) return args.Unknown();
  }
  for (const char* required : {"db", "unit-id", "unit-name", "token", "third"})
    if (!options.count(required))
      return toolcli::UsageError(toolcli::Format(toolcli::Text("--%s is missing", "缺少 --%s"), required));
  const std::string& unitId = options["unit-id"];
  // Accepts 1 to 18 digits, and any number of that length fits a signed 64-bit integer. The id is
  // still stored as text, so leading zeros stay: "007" remains "007".
  if (unitId.empty() || unitId.size() > 18 || unitId.find_first_not_of("0123456789") != std::string::npos)
    return toolcli::UsageError(toolcli::Format(
        toolcli::Text("--unit-id: '%s' is not a unit number (digits only)", "--unit-id: '%s' 不是单位编号(只能是数字)"),
        unitId.c_str()));
  if (options["third"] != "0" && options["third"] != "1")
    return toolcli::UsageError(
        toolcli::Format(toolcli::Text("--third: '%s' is neither 0 nor 1", "--third: '%s' 既不是 0 也不是 1"),
                        options["third"].c_str()));
  // The check for required options only proves that they were given; --token "" passes it and is
  // stopped here.
  for (const char* text : {"unit-name", "token"})
    if (options[text].empty())
      return toolcli::UsageError(toolcli::Format(toolcli::Text("--%s is empty", "--%s 为空"), text));
  if (options.count("settings") && options.count("pass-phrase-file"))
    return toolcli::UsageError(toolcli::Text("give either --settings or --pass-phrase-file, not both",
                                             "--settings 和 --pass-phrase-file 只能给一个"));

  std::string pass;
  if (options.count("pass-phrase-file")) {
    if (!ReadFirstLine(options["pass-phrase-file"], &pass) || pass.empty())
      return toolcli::Fail(toolcli::kFailed,
                           toolcli::Format(toolcli::Text("cannot read a pass phrase from %s", "无法从 %s 读取口令"),
                                           options["pass-phrase-file"].c_str()));
  } else {
    if (options.count("settings")) {
      const std::string& settings = options["settings"];
      if (::access(settings.c_str(), R_OK) != 0)
        return toolcli::Fail(toolcli::kFailed, toolcli::Format(toolcli::Text("cannot read the settings file %s: %s",
                                                                             "无法读取设置文件 %s: %s"),
                                                               settings.c_str(), std::strerror(errno)));
      // Has to come before the pass phrase is looked up below, as that lookup reads the same
      // Settings instance.
      common::Settings::Instance().LoadFrom(common::Utf8ToWide(settings));
    }
    pass = common::Settings::Instance().GetUtf8(store::kPassPhraseSection, store::kPassPhraseKey,
                                                store::kDefaultPassPhrase);
  }
  const std::string& path = options["db"];
  const size_t slash = path.rfind('/');
  // "UserExamInfo.db" gives ".", "/unit.db" gives "/", and "out/unit.db" gives "out". Without the
  // middle case a file directly under the root would give an empty folder name.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string problem = toolcli::FolderProblem(folder);
  if (!problem.empty()) return toolcli::Fail(toolcli::kFailed, problem);
  if (::access(path.c_str(), F_OK) == 0) {
    if (!force)
      return toolcli::Fail(toolcli::kFailed, toolcli::Format(toolcli::Text("%s exists (use --force to replace it)",
                                                                           "%s 已存在(用 --force 替换)"),
                                                             path.c_str()));
    // The old file is removed because opening it would keep its content and its key. The command
    // line, pass phrase and folder are all checked earlier, since the old database is gone from
    // here on.
    if (::unlink(path.c_str()) != 0)
      return toolcli::Fail(toolcli::kFailed, toolcli::Format(toolcli::Text("cannot replace %s: %s", "无法替换 %s: %s"),
                                                             path.c_str(), std::strerror(errno)));
  }

  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    toolcli::Fail(toolcli::kFailed, toolcli::Format(toolcli::Text("cannot create %s: %s", "无法创建 %s: %s"),
                                                    path.c_str(), db ? sqlite3_errmsg(db) : "out of memory"));
    // A failed open usually still hands back a handle, which holds the error text and must be
    // closed. It is null only when memory ran out, and closing null does nothing.
    sqlite3_close(db);
    return toolcli::kFailed;
  }
  // The key must be set before the first statement, because SQLCipher encrypts the pages with it
  // from the first write.
  sqlite3_key(db, pass.data(), static_cast<int>(pass.size()));
  // The && chain stops at the first failing step, so only that step reports an error. One
  // transaction covers both tables and their single rows, and each value list follows the column
  // order of its insert.
  bool ok = Exec(db, "begin;") && Exec(db, "create table macAddress (Address text, Flag text);") &&
            Exec(db,
                 "create table baseInfo (Token text, schoolId text, schoolName text, "
                 "thirdFild text);") &&
            Insert(db, "insert into macAddress (Address, Flag) values (?, ?);",
                   {options.count("address") ? options["address"] : std::string(), "0"}) &&
            Insert(db,
                   "insert into baseInfo (Token, schoolId, schoolName, thirdFild) "
                   "values (?, ?, ?, ?);",
                   {options["token"], options["unit-id"], options["unit-name"], options["third"]}) &&
            Exec(db, "commit;");
  // Closing comes before the unlink below, and rolls back the transaction if the chain stopped
  // before commit.
  sqlite3_close(db);
  if (!ok) {
    ::unlink(path.c_str());
    // Exec or Insert has already reported the reason, so only the exit code is left to return.
    return toolcli::kFailed;
  }
  return toolcli::kOk;
}
