// The tools an administrator types (exam-check, face-probe, make-unit-db, protect-value,
// proctor-send) run as a shell runs them: help and version on stdout with status 0, every refused
// argument named on stderr with a non-zero status and nothing on stdout, texts in the locale's
// language, colour only on a terminal, and manual pages that know every option the help lists.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// The status stays -1 unless the tool ended by a normal exit, so a crash cannot pass for one of
// the expected codes, which are all 0 or above.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Wraps s in single quotes for the shell. A quote inside closes the string, adds an escaped quote
// and opens it again, so it's becomes 'it'\''s'. An empty s gives '', which still arrives as an
// argument of its own; the "TEXT is empty" case needs that to differ from "no TEXT to protect".
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The tool from the build with stdin from /dev/null and only the given message locale.
ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args, const std::string& lang = "C.UTF-8",
                const std::string& extraEnv = "") {
  // Each run captures into a folder of its own, with stdout and stderr in separate files, so that
  // the tests can demand that one of them is empty.
  TempDir dir;
  // LC_ALL, LC_MESSAGES and LANGUAGE would outrank LANG, and a PROCTOR_PASSWORD from the caller's
  // shell would spoil the case that expects none, so they are removed first. extraEnv follows the
  // removals and can therefore set one of them again. lang and extraEnv go into the command
  // unquoted: they have to be plain shell words, with several assignments separated by spaces.
  std::string command =
      "env -u LC_ALL -u LC_MESSAGES -u LANGUAGE -u DISPLAY -u PROCTOR_PASSWORD -u XDG_RUNTIME_DIR LANG=" + lang + " " +
      extraEnv + " " + Quote(testsupport::BinDir() + tool);
  for (const std::string& a : args) command += " " + Quote(a);
  command += " </dev/null >" + Quote(dir.File("out")) + " 2>" + Quote(dir.File("err"));
  ToolRun run;
  const int status = std::system(command.c_str());
  // system() returns a wait status and not the exit code: on Linux an exit with 2 arrives here as
  // 512, and WEXITSTATUS turns it back into 2.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = testsupport::ReadFile(dir.File("out"));
  run.err = testsupport::ReadFile(dir.File("err"));
  return run;
}

// These are the file names in the build folder and also the names the tools print of themselves in
// the usage and version lines.
const char* const kTools[] = {"exam-check", "face-probe", "make-unit-db", "protect-value", "proctor-send"};

}  // namespace

TEST(ToolsCli, HelpAndVersionOnStdoutInTheLocalesLanguage) {
  for (const char* tool : kTools) {
    SCOPED_TRACE(tool);
    const ToolRun en = RunTool(tool, {"--help"});
    EXPECT_EQ(en.status, 0);
    // rfind with position 0 can match only at the very start, so a result of 0 means "starts
    // with". The space after the name keeps a longer tool name from matching.
    EXPECT_EQ(en.out.rfind(std::string("Usage: ") + tool + " ", 0), 0u) << en.out;
    EXPECT_NE(en.out.find("--version"), std::string::npos) << en.out;
    EXPECT_NE(en.out.find("Exit status"), std::string::npos) << en.out;
    EXPECT_EQ(en.err, "");
    // A help option anywhere wins over the rest of the line.
    EXPECT_EQ(RunTool(tool, {"--bogus", "--help"}).status, 0);

    // The traditional Chinese locale is expected to give the same heading as the simplified one,
    // not to fall back to English.
    for (const char* lang : {"zh_CN.UTF-8", "zh_TW.UTF-8"}) {
      const ToolRun zh = RunTool(tool, {"--help"}, lang);
      EXPECT_EQ(zh.status, 0);
      EXPECT_EQ(zh.out.rfind(std::string("用法: ") + tool + " ", 0), 0u) << lang << "\n" << zh.out;
    }
    // LC_MESSAGES decides over LANG, LC_ALL over both.
    EXPECT_EQ(RunTool(tool, {"--help"}, "en_US.UTF-8", "LC_MESSAGES=zh_CN.UTF-8").out.rfind("用法", 0), 0u);
    EXPECT_EQ(RunTool(tool, {"--help"}, "zh_CN.UTF-8", "LC_ALL=C").out.rfind("Usage", 0), 0u);

    const ToolRun version = RunTool(tool, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex(std::string(tool) + R"( \d+\.\d+\.\d+\.\d+\n)")))
        << version.out;
    EXPECT_EQ(version.err, "");
  }
}

// Runs a table of refused command lines. They share one folder and one database path, so the
// checks after the loop hold for all the cases together.
TEST(ToolsCli, EveryRefusedArgumentIsNamedOnStderrWithItsStatus) {
  TempDir dir;
  testsupport::WriteFile(dir.File("a-file"), "x");
  // The target of the make-unit-db case that lacks --force; its content shows at the end whether
  // it was touched. The file "pass" below is given to both --settings and --pass-phrase-file, so
  // that case is refused for the combination and not for an unreadable file.
  testsupport::WriteFile(dir.File("existing.db"), "keep");
  testsupport::WriteFile(dir.File("pass"), "phrase\n");
  const std::string db = dir.File("unit.db");
  // The options that make-unit-db cases add to their own --db and --unit-id. Cases about one of
  // these options spell out the full list instead.
  const std::vector<std::string> unit = {"--unit-name", "示范学校", "--token", "t", "--third", "0"};
  // Takes the first list by value and appends the second to that copy, so unit and proctor stay
  // unchanged from case to case.
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Has to live until the loop below is done: the first proctor-send case expects a connection to
  // this port to be refused.
  const testsupport::RefusingPort refusing;
  const int port = refusing.port();
  ASSERT_GT(port, 0);
  const std::string proctorEnv = "PROCTOR_PASSWORD=secret";
  const std::vector<std::string> proctor = {"--domain", "im.test", "--user", "proctor", "--to", "im1", "--action", "X"};

  // One refused command line. The message is compared only with the start of stderr, so it may
  // stop early: the "-5" case leaves out the "(digits only)" that the "abc" case checks. As lang
  // comes after env, a case in another language has to give env too, if only as "".
  struct Case {
    const char* tool;
    std::vector<std::string> args;
    int status;
    std::string message;  // in stderr, after "<tool>: "
    std::string env = "";
    const char* lang = "C.UTF-8";
  };
  // The expected status depends on the tool as well as the fault. A bad command line gives 2, and
  // so do exam-check's install folder and proctor-send's password file. Files that make-unit-db or
  // protect-value cannot use, and proctor-send's refused connection, give 1. face-probe has 3 for
  // a missing recording and 4 for a missing model folder.
  const std::vector<Case> cases = {
      {"exam-check", {"--install", "/nonexistent"}, 2, "folder /nonexistent does not exist"},
      {"exam-check", {"--install", "/nonexistent"}, 2, "文件夹 /nonexistent 不存在", "", "zh_CN.UTF-8"},
      {"exam-check", {"--install", dir.File("a-file")}, 2, dir.File("a-file") + " is not a folder"},
      {"exam-check", {"--install"}, 2, "option '--install' needs a value"},
      {"exam-check", {"--json=yes"}, 2, "option '--json' takes no value"},
      {"exam-check", {"--colour"}, 2, "unknown option '--colour'"},
      {"exam-check", {"extra"}, 2, "unexpected argument 'extra'"},
      {"face-probe", {}, 2, "name a camera index or a file"},
      {"face-probe", {"--frames", "abc", "0"}, 2, "--frames: 'abc' is not a whole number from 1 to 1073741824"},
      {"face-probe", {"--frames=0", "0"}, 2, "--frames: '0' is not a whole number from 1 to 1073741824"},
      {"face-probe", {"--models", "/nonexistent", "0"}, 4, "folder /nonexistent does not exist"},
      {"face-probe", {dir.File("no-such.avi")}, 3, "no such file: " + dir.File("no-such.avi")},
      {"face-probe", {dir.File("no-such.avi")}, 3, "没有这个文件: " + dir.File("no-such.avi"), "", "zh_CN.UTF-8"},
      {"face-probe", {"0", "1"}, 2, "unexpected argument '1'"},
      {"make-unit-db", with({"--db", db, "--unit-id", "abc"}, unit), 2,
       "--unit-id: 'abc' is not a unit number (digits only)"},
      {"make-unit-db", with({"--db", db, "--unit-id", "-5"}, unit), 2, "--unit-id: '-5' is not a unit number"},
      {"make-unit-db", with({"--db", db, "--unit-id", "abc"}, unit), 2, "--unit-id: 'abc' 不是单位编号", "",
       "zh_CN.UTF-8"},
      {"make-unit-db",
       {"--db", db, "--unit-id", "1001", "--unit-name", "n", "--token", "t", "--third", "2"},
       2,
       "--third: '2' is neither 0 nor 1"},
      {"make-unit-db", {"--db", db, "--unit-id", "1001", "--unit-name", "n", "--third", "0"}, 2, "--token is missing"},
      {"make-unit-db", with({"--db", db, "--unit-id", "1001", "--unit-name", ""}, {"--token", "t", "--third", "0"}), 2,
       "--unit-name is empty"},
      {"make-unit-db", with({"--db", "/nonexistent/unit.db", "--unit-id", "1001"}, unit), 1,
       "folder /nonexistent does not exist"},
      {"make-unit-db", with({"--db", db, "--unit-id", "1001", "--settings", "/nonexistent.ini"}, unit), 1,
       "cannot read the settings file /nonexistent.ini"},
      {"make-unit-db",
       with({"--db", db, "--unit-id", "1001", "--settings", dir.File("pass"), "--pass-phrase-file", dir.File("pass")},
            unit),
       2, "give either --settings or --pass-phrase-file, not both"},
      {"make-unit-db", with({"--db", db, "--unit-id", "1001", "--pass-phrase-file", "/nonexistent"}, unit), 1,
       "cannot read a pass phrase from /nonexistent"},
      {"make-unit-db", with({"--db", dir.File("existing.db"), "--unit-id", "1001"}, unit), 1,
       dir.File("existing.db") + " exists (use --force to replace it)"},
      {"make-unit-db", with({"--db", db, "--unit-id", "1001", "--pass-phrase", "p"}, unit), 2,
       "unknown option '--pass-phrase'"},
      {"protect-value", {}, 2, "no TEXT to protect"},
      {"protect-value", {""}, 2, "TEXT is empty"},
      {"protect-value", {"--salt", "ab!", "x"}, 2, "--salt: 'ab!' is not 4 letters or digits"},
      {"protect-value", {"--iv", "0011", "x"}, 2, "--iv needs 32 hexadecimal digits"},
      {"protect-value", {"--settings", "/nonexistent.ini", "x"}, 1, "cannot read the settings file /nonexistent.ini"},
      {"protect-value", {"a", "b"}, 2, "unexpected argument 'b'"},
      {"proctor-send", with(proctor, {"--port", std::to_string(port)}), 1,
       "cannot connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused", proctorEnv},
      {"proctor-send", with(proctor, {"--port", "70000"}), 2, "--port: '70000' is not a whole number from 1 to 65535",
       proctorEnv},
      {"proctor-send", with(proctor, {"--port", "abc"}), 2, "--port: 'abc' 不是 1 到 65535 之间的整数", proctorEnv,
       "zh_CN.UTF-8"},
      {"proctor-send", {"--domain", "im.test", "--user", "p", "--to", "im1"}, 2, "no command: give --action"},
      {"proctor-send", {"--domain", "im.test", "--to", "im1", "--action", "X"}, 2, "--user is missing"},
      {"proctor-send", with(proctor, {"--attr", "=v"}), 2, "--attr: '=v' is not NAME=VALUE", proctorEnv},
      {"proctor-send", proctor, 2, "no password (PROCTOR_PASSWORD or --password-file)"},
      {"proctor-send", with(proctor, {"--password-file", "/nonexistent"}), 2,
       "cannot read the password file /nonexistent"},
  };
  for (const Case& c : cases) {
    // The plain command line serves only as the trace text of a failure; RunTool does its own
    // quoting.
    std::string line = c.tool;
    for (const std::string& a : c.args) line += " " + a;
    SCOPED_TRACE(line + " (" + c.lang + ")");
    const ToolRun run = RunTool(c.tool, c.args, c.lang, c.env);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err.rfind(std::string(c.tool) + ": " + c.message, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
    // An unknown option points at the help, in the same language.
    if (c.message.rfind("unknown option", 0) == 0) {
      // The newline in front requires the hint to start a line of its own after the error message.
      EXPECT_NE(run.err.find(std::string("\nTry '") + c.tool + " --help' for more information.\n"), std::string::npos);
    }
  }
  // Nothing was written by a refused command, and an existing file was kept.
  EXPECT_FALSE(fs::exists(db));
  EXPECT_EQ(testsupport::ReadFile(dir.File("existing.db")), "keep");
}

TEST(ToolsCli, ColourOnlyOnATerminal) {
  // exam-check's ✓/✗ marks: plain into a pipe or a file, coloured on a terminal (not with
  // TERM=dumb or NO_COLOR).
  TempDir install;
  // The test counts on nothing answering at this local port: the network check then fails without
  // a real network, which gives the ✗ looked for below and the status 1.
  testsupport::WriteFile(install.File("settings.ini"),
                         "[checks]\nnet_url_1=http://127.0.0.1:9/\nnet_url_2=http://127.0.0.1:9/\n");
  const ToolRun piped = RunTool("exam-check", {"--install", install.path()}, "C.UTF-8", "QT_QPA_PLATFORM=offscreen");
  EXPECT_EQ(piped.status, 1) << piped.err;
  EXPECT_NE(piped.out.find("Network  ✗  "), std::string::npos) << piped.out;
  // \033 is the escape character that starts each terminal colour code, so its absence proves that
  // the output is plain.
  EXPECT_EQ(piped.out.find('\033'), std::string::npos) << piped.out;
  // Nothing but the results: no notice of Qt's (there is no XDG_RUNTIME_DIR here).
  EXPECT_EQ(piped.err, "");

  // Runs exam-check on a pseudo-terminal and returns what it printed. The terminal is the child's
  // stdin, stdout and stderr at once, so both outputs arrive mixed in one string.
  auto onTerminal = [&](const std::string& term, bool noColour) {
    std::string out;
    int master = -1;
    // Returns 0 in the child, which sets up its environment and then becomes exam-check. The
    // changes stay in the child, so the test process keeps its own variables. If the program
    // cannot be started, the child leaves through _exit and never runs on into the rest of the
    // test.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      ::setenv("TERM", term.c_str(), 1);
      // The variable may be set where the tests run, so the coloured case has to remove it and not
      // just leave it alone.
      if (noColour) ::setenv("NO_COLOR", "1", 1);
      else ::unsetenv("NO_COLOR");
      ::unsetenv("DISPLAY");
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::setenv("LANG", "C.UTF-8", 1);
      ::unsetenv("LC_ALL");
      const std::string tool = testsupport::BinDir() + "exam-check";
      ::execl(tool.c_str(), tool.c_str(), "--install", install.path().c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    char buffer[4096];
    // On Linux a read from the master fails once the child's side is closed, so the loop ends on
    // -1 as well as on 0. Reading comes before waitpid because a child that fills the terminal's
    // buffer blocks until someone reads, and would never exit.
    ssize_t n;
    while ((n = ::read(master, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    ::close(master);
    ::waitpid(pid, nullptr, 0);
    return out;
  };
  // Code 31 switches to red and 0 resets it. Only the mark lies between them; the spaces around it
  // stay outside.
  EXPECT_NE(onTerminal("xterm", false).find("Network  \033[31m✗\033[0m  "), std::string::npos);
  // The output still goes to a terminal here, so TERM or NO_COLOR alone has to switch the colour
  // off.
  EXPECT_EQ(onTerminal("dumb", false).find('\033'), std::string::npos);
  EXPECT_EQ(onTerminal("xterm", true).find('\033'), std::string::npos);
}

// Collects the options from the help text and looks for each in the manual page. The check goes
// one way: an option that only the page mentions is not noticed.
TEST(ToolsCli, ManualPagesDescribeEveryOptionOfTheHelp) {
  // The shipped tools by their names on PATH; proctor-send is not shipped.
  const std::vector<std::pair<std::string, std::string>> shipped = {{"exam-check", "tavro-exam-check"},
                                                                    {"face-probe", "tavro-face-probe"},
                                                                    {"make-unit-db", "tavro-make-unit-db"},
                                                                    {"protect-value", "tavro-protect-value"}};
  // The first name is the binary in the build folder, the second the page's file name without its
  // section number.
  for (const auto& [tool, page] : shipped) {
    SCOPED_TRACE(page);
    const std::string roff = testsupport::ReadFile(testsupport::SourceDir() + "/packaging/man/" + page + ".1");
    ASSERT_FALSE(roff.empty());
    // The title line carries the page name in capitals and the section, as in ".TH
    // TAVRO-EXAM-CHECK 1".
    EXPECT_NE(roff.find(".TH " +
                        [&] {
                          std::string up = page;
                          for (char& c : up) c = static_cast<char>(std::toupper(c));
                          return up;
                        }() +
                        " 1"),
              std::string::npos);
    const std::string help = RunTool(tool, {"--help"}).out;
    std::set<std::string> options;
    // Takes lower-case letters and hyphens after the two dashes, so --pass-phrase-file is found
    // whole and a match stops before "=" or a space. The set drops repeats.
    const std::regex option(R"(--[a-z][a-z-]*)");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
      options.insert(it->str());
    // With no options found the loop below would check nothing and the test would pass.
    ASSERT_FALSE(options.empty());
    // In roff a "-" in an option is written "\-".
    for (const std::string& o : options)
      EXPECT_NE(roff.find(std::regex_replace(o, std::regex("-"), "\\-")), std::string::npos)
          << o << " not in " << page << ".1";
  }
}
