#pragma once
// The command-line conventions of the tools an administrator runs (exam-check, face-probe,
// make-unit-db, protect-value, proctor-send):
//  - `--help` prints the help on stdout and ends with status 0; `--version` prints
//    "<name> <version>" (the client's version) the same way;
//  - every error goes to stderr as "<name>: what was wrong" and ends with a non-zero status
//    (kUsage for a wrong command line, which adds "Try '<name> --help' ...");
//  - options are `--name VALUE` or `--name=VALUE`; after `--` every argument is an operand;
//  - texts for people are in the locale's language: Chinese when the first of LC_ALL,
//    LC_MESSAGES, LANG that is set starts with "zh", else English;
//  - colour only when standard output is a terminal (and TERM is not "dumb", NO_COLOR unset).
// <name> is the name the tool was started by (argv[0] without its folder), so the message names
// the command the user typed (`tavro-exam-check` on PATH, `exam-check` in the build).
#include <optional>
#include <string>

namespace toolcli {

inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

// A text in both languages; Text() picks the locale's.
struct Bilingual {
  const char* en;
  const char* zh;
};

// Call first: takes the tool's name from argv[0] and sets the C library's locale from the
// environment. Returns the status to end with when the command line asked for --help or
// --version (printed already), nullopt otherwise. The help texts may hold "%s" for the name.
std::optional<int> Start(int argc, char** argv, const Bilingual& help);

const std::string& Name();
bool Chinese();
const char* Text(const Bilingual& text);
inline const char* Text(const char* en, const char* zh) { return Text(Bilingual{en, zh}); }

// "<name>: <message>" on stderr; returns status.
int Fail(int status, const std::string& message);
// Fail(kUsage, message) plus the line that points at --help.
int UsageError(const std::string& message);
// printf-style formatting of a narrow text.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Walks the command line. Typical loop:
//   toolcli::Args args(argc, argv);
//   while (args.Next()) {
//     if (args.Is("--json")) json = true;
//     else if (args.Is("--install")) { if (!args.Value(&dir)) return toolcli::kUsage; }
//     else if (args.Operand()) source = args.Current();
//     else return args.Unknown();
//   }
class Args {
 public:
  Args(int argc, char** argv) : argc_(argc), argv_(argv) {}
  bool Next();
  // The current argument is this option (`--name` or `--name=value`).
  bool Is(const char* option) const;
  // Not an option: after `--`, "-" alone, or anything not starting with '-'.
  bool Operand() const;
  // The current argument as typed (an option without its "=value").
  const std::string& Current() const { return current_; }
  // The current option's value (after '=' or the next argument); false with the error printed
  // when it has none. An option that takes no value given one ("--json=1") is refused by Flag().
  bool Value(std::string* out);
  bool Flag() const;  // true when the current option carries no "=value" (else prints the error)
  // A whole number in [min, max] for the current option; false with the error printed.
  bool Number(long long min, long long max, long long* out);
  // Prints "unknown option" / "unexpected argument" and returns kUsage.
  int Unknown() const;

 private:
  int argc_;
  char** argv_;
  int index_ = 0;
  bool operandsOnly_ = false;
  bool operand_ = false;
  std::string current_;
  std::optional<std::string> inlineValue_;
};

// Whole number in [min, max], nothing else in the text (no sign for min >= 0, no spaces).
bool ParseNumber(const std::string& text, long long min, long long max, long long* out);

// Colour on the terminal: the text wrapped in an SGR colour (31 red, 32 green) when standard
// output is a terminal that shows colour, the text as it is otherwise.
bool ColourOutput();
std::string Colour(const std::string& text, int sgr);

// "folder does not exist" / "is not a folder" / "" when path is an existing folder.
std::string FolderProblem(const std::string& path);

}  // namespace toolcli
