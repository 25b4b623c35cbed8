#include "cli/ToolCli.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/Version.h"

namespace toolcli {
namespace {

std::string g_name = "tool";

std::string WithName(const char* text) {
  std::string out = text;
  for (size_t at = out.find("%s"); at != std::string::npos; at = out.find("%s", at + g_name.size()))
    out.replace(at, 2, g_name);
  return out;
}

// The message locale as the C library would choose it (LANGUAGE is left out: it only orders
// translations of a locale that is not C).
std::string MessageLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "";
}

}  // namespace

std::optional<int> Start(int argc, char** argv, const Bilingual& help) {
  if (argc > 0 && argv[0]) {
    const char* slash = std::strrchr(argv[0], '/');
    g_name = slash ? slash + 1 : argv[0];
  }
  std::setlocale(LC_ALL, "");
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      std::fputs(WithName(Text(help)).c_str(), stdout);
      return std::fflush(stdout) == 0 ? kOk : kFailed;
    }
    if (arg == "--version") {
      std::printf("%s %s\n", g_name.c_str(), common::GetFileVersionString().c_str());
      return std::fflush(stdout) == 0 ? kOk : kFailed;
    }
  }
  return std::nullopt;
}

const std::string& Name() { return g_name; }

bool Chinese() { return MessageLocale().rfind("zh", 0) == 0; }

const char* Text(const Bilingual& text) { return Chinese() ? text.zh : text.en; }

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", g_name.c_str(), message.c_str());
  return status;
}

int UsageError(const std::string& message) {
  Fail(kUsage, message);
  std::fprintf(stderr, Text("Try '%s --help' for more information.\n", "用 '%s --help' 查看用法。\n"), g_name.c_str());
  return kUsage;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
  va_end(args);
  return out;
}

bool Args::Next() {
  inlineValue_.reset();
  operand_ = false;
  if (++index_ >= argc_) return false;
  current_ = argv_[index_];
  if (!operandsOnly_ && current_ == "--") {
    operandsOnly_ = true;
    return Next();
  }
  if (operandsOnly_ || current_.empty() || current_[0] != '-' || current_ == "-") {
    operand_ = true;
    return true;
  }
  const size_t eq = current_.find('=');
  if (current_.rfind("--", 0) == 0 && eq != std::string::npos) {
    inlineValue_ = current_.substr(eq + 1);
    current_.resize(eq);
  }
  return true;
}

bool Args::Is(const char* option) const { return !operand_ && current_ == option; }

bool Args::Operand() const { return operand_; }

bool Args::Value(std::string* out) {
  if (inlineValue_) {
    *out = *inlineValue_;
    return true;
  }
  if (index_ + 1 >= argc_) {
    UsageError(Format(Text("option '%s' needs a value", "选项 '%s' 需要一个值"), current_.c_str()));
    return false;
  }
  *out = argv_[++index_];
  return true;
}

bool Args::Flag() const {
  if (!inlineValue_) return true;
  UsageError(Format(Text("option '%s' takes no value", "选项 '%s' 不带值"), current_.c_str()));
  return false;
}

bool Args::Number(long long min, long long max, long long* out) {
  std::string text;
  if (!Value(&text)) return false;
  if (ParseNumber(text, min, max, out)) return true;
  UsageError(Format(Text("%s: '%s' is not a whole number from %lld to %lld", "%s: '%s' 不是 %lld 到 %lld 之间的整数"),
                    current_.c_str(), text.c_str(), min, max));
  return false;
}

int Args::Unknown() const {
  return UsageError(operand_ ? Format(Text("unexpected argument '%s'", "多余的参数 '%s'"), current_.c_str())
                             : Format(Text("unknown option '%s'", "未知选项 '%s'"), current_.c_str()));
}

bool ParseNumber(const std::string& text, long long min, long long max, long long* out) {
  if (text.empty() || text.size() > 19) return false;
  size_t start = text[0] == '-' && min < 0 ? 1 : 0;
  if (start == text.size() || text.find_first_not_of("0123456789", start) != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < min || value > max) return false;
  *out = value;
  return true;
}

bool ColourOutput() {
  const char* term = std::getenv("TERM");
  const char* noColour = std::getenv("NO_COLOR");
  return ::isatty(STDOUT_FILENO) == 1 && term && *term && std::strcmp(term, "dumb") != 0 && !(noColour && *noColour);
}

std::string Colour(const std::string& text, int sgr) {
  if (!ColourOutput()) return text;
  return "\033[" + std::to_string(sgr) + "m" + text + "\033[0m";
}

std::string FolderProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      return Format(Text("folder %s does not exist", "文件夹 %s 不存在"), path.c_str());
    return Format(Text("cannot read folder %s: %s", "无法读取文件夹 %s: %s"), path.c_str(), std::strerror(errno));
  }
  if (!S_ISDIR(st.st_mode)) return Format(Text("%s is not a folder", "%s 不是文件夹"), path.c_str());
  return "";
}

}  // namespace toolcli
