/*
 * Keeps keys and values in one text file per root, without a cache: a lookup parses the whole hive
 * again, and a change parses it, edits the copy in memory and writes all of it back. Setters go
 * through SetValue and Store, getters through FindValue. Load, edit and store are separate steps
 * with no lock around them, which is why only one writer may run at a time.
 */
#include "platform/os/Registry.h"

#include <cerrno>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace os {
namespace {

bool SameName(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) == 0; }

// Backslash-separated, without empty parts or a leading/trailing backslash ("/" counts as "\").
std::string NormalKey(std::string key) {
  for (char& c : key)
    if (c == '/') c = '\\';
  std::string out;
  for (char c : key) {
    // A backslash is dropped while the output is empty or already ends in one: "/Software//App/"
    // becomes "Software\App\" here and loses its last backslash below.
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Appends as it goes, so after a false result bytes may hold the items before the bad one; Load
// then drops the whole value. Empty items are skipped: "0a,,ff" gives 10 and 255, and an empty
// text gives no bytes and true.
bool ParseHex(const std::string& text, std::vector<std::uint8_t>* bytes) {
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    item = Trim(item);
    if (item.empty()) continue;
    char* end = nullptr;
    long v = std::strtol(item.c_str(), &end, 16);
    // The length counts as well as the value: "0ff" is 255 but has three characters and is
    // refused.
    if (*end || v < 0 || v > 255 || item.size() > 2) return false;
    bytes->push_back(static_cast<std::uint8_t>(v));
  }
  return true;
}

}  // namespace

Registry::Registry(std::string folder) : folder_(std::move(folder)) {
  // HivePath appends the file name directly, so a folder that is not empty must end in a slash.
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

std::string Registry::HivePath(Root root) const {
  return folder_ + (root == Root::LocalMachine ? "HKEY_LOCAL_MACHINE.hive" : "HKEY_CURRENT_USER.hive");
}

bool Registry::Load(Root root, Hive* hive) const {
  hive->clear();
  std::ifstream in(HivePath(root), std::ios::binary);
  // The callers go on with the emptied hive, so a missing file reads as one without keys.
  if (!in) return false;
  Key* current = nullptr;
  for (std::string line; std::getline(in, line);) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      hive->push_back(Key{NormalKey(line.substr(1, line.size() - 2)), {}});
      // push_back may move the keys, so the pointer is taken anew after each one.
      current = &hive->back();
      continue;
    }
    size_t eq = line.find('=');
    // Values before the first section header belong to no key and are dropped.
    if (!current || eq == std::string::npos) continue;
    Value v{Trim(line.substr(0, eq)), false, {}};
    std::string data = Trim(line.substr(eq + 1));
    if (data.rfind("dword:", 0) == 0) {
      char* end = nullptr;
      unsigned long d = std::strtoul(data.c_str() + 6, &end, 16);
      // Six characters of prefix and eight hex digits make 14, so "dword:1" is skipped.
      if (*end || data.size() != 14) continue;  // a damaged line is left out
      v.dword = true;
      // Lowest byte first: 00000102 becomes 02 01 00 00.
      for (int i = 0; i < 4; ++i) v.bytes.push_back(static_cast<std::uint8_t>(d >> (8 * i)));
    } else if (data.rfind("hex:", 0) != 0 || !ParseHex(data.substr(4), &v.bytes)) {
      continue;
    }
    current->values.push_back(std::move(v));
  }
  return true;
}

bool Registry::Writable(Root root) const {
  const std::string path = HivePath(root);
  // Without O_CREAT the test leaves no empty hive behind. A symbolic link fails with an error
  // other than ENOENT and so counts as not writable.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno != ENOENT) return false;
  return ::access(folder_.c_str(), W_OK) == 0;
}

Registry::Result Registry::Store(Root root, const Hive& hive) {
  // The rename below needs rights on the folder only and would replace a read-only hive, so the
  // file's own permission is tested first.
  if (!Writable(root)) return Result::AccessDenied;
  // The text is built from parsed keys and values alone, so comments and skipped lines of the old
  // file are not carried over.
  std::string text = root == Root::LocalMachine ? "; HKEY_LOCAL_MACHINE\n" : "; HKEY_CURRENT_USER\n";
  for (const Key& key : hive) {
    text += "\n[" + key.name + "]\n";
    for (const Value& v : key.values) {
      char item[16];
      if (v.dword) {
        // The top byte is made unsigned before the shift, because 0x80 << 24 does not fit an int.
        unsigned d = v.bytes[0] | v.bytes[1] << 8 | v.bytes[2] << 16 | static_cast<unsigned>(v.bytes[3]) << 24;
        std::snprintf(item, sizeof(item), "%08x", d);
        text += v.name + "=dword:" + item + "\n";
        continue;
      }
      text += v.name + "=hex:";
      for (size_t i = 0; i < v.bytes.size(); ++i) {
        std::snprintf(item, sizeof(item), i ? ",%02x" : "%02x", v.bytes[i]);
        text += item;
      }
      text += "\n";
    }
  }
  const std::string path = HivePath(root), tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Result::AccessDenied;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // close comes first in the expression so that it runs even after a failed write; its own error
  // also fails the store.
  ok = ::close(fd) == 0 && ok;
  // The rename swaps the file in one step, so a reader opens either the old hive or the complete
  // new one.
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return Result::AccessDenied;
  }
  return Result::Ok;
}

bool Registry::KeyExists(Root root, const std::string& key) const {
  Hive hive;
  Load(root, &hive);
  for (const Key& k : hive)
    if (SameName(k.name, NormalKey(key))) return true;
  return false;
}

Registry::Result Registry::CreateKey(Root root, const std::string& key) {
  // Tested before existence, so an existing key in a read-only hive still gives AccessDenied.
  if (!Writable(root)) return Result::AccessDenied;
  if (KeyExists(root, key)) return Result::Ok;
  Hive hive;
  Load(root, &hive);
  hive.push_back(Key{NormalKey(key), {}});
  return Store(root, hive);
}

Registry::Result Registry::SetValue(Root root, const std::string& key, Value value) {
  Hive hive;
  Load(root, &hive);
  for (Key& k : hive) {
    if (!SameName(k.name, NormalKey(key))) continue;
    bool replaced = false;
    for (Value& v : k.values) {
      if (SameName(v.name, value.name)) {
        // The whole value is replaced in its old position, including its type and the spelling of
        // its name.
        v = value;
        replaced = true;
      }
    }
    if (!replaced) k.values.push_back(std::move(value));
    return Store(root, hive);
  }
  // A missing key is not created here; CreateKey has to come first.
  return Result::NotFound;
}

Registry::Result Registry::SetDword(Root root, const std::string& key, const std::string& name, std::uint32_t value) {
  Value v{name, true, {}};
  for (int i = 0; i < 4; ++i) v.bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return SetValue(root, key, std::move(v));
}

Registry::Result Registry::SetBinary(Root root, const std::string& key, const std::string& name,
                                     const std::vector<std::uint8_t>& data) {
  return SetValue(root, key, Value{name, false, data});
}

Registry::Result Registry::FindValue(Root root, const std::string& key, const std::string& name, Value* value) const {
  Hive hive;
  Load(root, &hive);
  for (const Key& k : hive) {
    // If a key has several sections, the search continues through them and the first match in file
    // order wins.
    if (!SameName(k.name, NormalKey(key))) continue;
    for (const Value& v : k.values) {
      if (SameName(v.name, name)) {
        *value = v;
        return Result::Ok;
      }
    }
  }
  return Result::NotFound;
}

Registry::Result Registry::GetDword(Root root, const std::string& key, const std::string& name,
                                    std::uint32_t* value) const {
  Value v;
  Result r = FindValue(root, key, name, &v);
  if (r != Result::Ok) return r;
  // A value stored as hex is not converted, even if it has four bytes.
  if (!v.dword) return Result::NotFound;
  *value = v.bytes[0] | v.bytes[1] << 8 | v.bytes[2] << 16 | static_cast<std::uint32_t>(v.bytes[3]) << 24;
  return Result::Ok;
}

Registry::Result Registry::GetBinary(Root root, const std::string& key, const std::string& name,
                                     std::vector<std::uint8_t>* data, size_t maxBytes) const {
  Value v;
  Result r = FindValue(root, key, name, &v);
  if (r != Result::Ok) return r;
  // The type is not checked, so a DWORD comes back as its four bytes.
  if (v.bytes.size() > maxBytes) return Result::MoreData;
  *data = v.bytes;
  return Result::Ok;
}

}  // namespace os
