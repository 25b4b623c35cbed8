#include "common/Log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "common/Paths.h"
#include "common/Strings.h"

namespace common {
namespace {

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

std::wstring LogPathFor(const std::wstring& folder, const std::tm& tm, const std::wstring& logName) {
  return FormatWide(L"%ls%04d%02d%02d_%ls", folder.c_str(), tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                    logName.c_str());
}

bool IsKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// "pwd=" (or another key) at a query-parameter boundary: cut its value up to the next '&', '#',
// blank, quote or ']'.
void StripQueryValues(std::string& text, const std::string& key) {
  size_t pos = 0;
  while ((pos = text.find(key, pos)) != std::string::npos) {
    bool boundary = pos == 0 || !IsKeyChar(text[pos - 1]);
    size_t start = pos + key.size();
    if (!boundary) {
      pos = start;
      continue;
    }
    size_t end = start;
    while (end < text.size() && text[end] != '&' && text[end] != '#' && text[end] != ' ' && text[end] != '"' &&
           text[end] != ']' && text[end] != '\r' && text[end] != '\n')
      ++end;
    text.erase(start, end - start);
    pos = start;
  }
}

// "password" (or another member) : <value>: a string value becomes "", any other value becomes "".
void StripJsonMembers(std::string& text, const std::string& key) {
  size_t pos = 0;
  while ((pos = text.find(key, pos)) != std::string::npos) {
    size_t i = pos + key.size();
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size() || text[i] != ':') {
      pos = i;
      continue;
    }
    ++i;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t valueStart = i;
    size_t valueEnd = i;
    if (i < text.size() && text[i] == '"') {
      valueEnd = i + 1;
      while (valueEnd < text.size() && text[valueEnd] != '"') {
        if (text[valueEnd] == '\\') ++valueEnd;
        ++valueEnd;
      }
      if (valueEnd < text.size()) ++valueEnd;
    } else {
      while (valueEnd < text.size() && text[valueEnd] != ',' && text[valueEnd] != '}' && text[valueEnd] != ']' &&
             !std::isspace(static_cast<unsigned char>(text[valueEnd])))
        ++valueEnd;
    }
    valueEnd = std::min(valueEnd, text.size());
    text.replace(valueStart, valueEnd - valueStart, "\"\"");
    pos = valueStart + 2;
  }
}

}  // namespace

std::string RemovePasswords(const std::string& text) {
  std::string out = text;
  // The cloud store's upload token and the enc values (the QR login's and the unit login's, each
  // good for a login) travel as query values and arrive as members: secrets too.
  for (const char* key : {"pwd=", "_token=", "enc="}) StripQueryValues(out, key);
  for (const char* member : {"\"password\"", "\"_token\"", "\"qrenc\"", "\"enc\""}) StripJsonMembers(out, member);
  return out;
}

std::wstring LogFilePath(const std::wstring& logName) { return LogPathFor(GetLogDir(), LocalNow(), logName); }

void WriteLog(const wchar_t* logName, const std::string& text) {
  if (!logName) return;
  const std::wstring folder = GetLogDir();
  std::tm tm = LocalNow();
  // Logs name accounts and addresses: readable by this user only.
  int fd = ::open(NativePath(LogPathFor(folder, tm, logName)).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::FILE* f = ::fdopen(fd, "a");
  if (!f) {
    ::close(fd);
    return;
  }
  std::string header = Utf8ToAnsi(FormatNarrow("时间:%02d:%02d:%02d\r\n", tm.tm_hour, tm.tm_min, tm.tm_sec));
  std::string body = RemovePasswords(text);
  std::fwrite("\r\n", 1, 2, f);
  std::fwrite(header.data(), 1, header.size(), f);
  std::fwrite(body.data(), 1, body.size(), f);
  std::fclose(f);
}

}  // namespace common
