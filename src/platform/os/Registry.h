#pragma once
// The registry of this platform: one text hive per root in a folder (the program passes its
// common application-data folder): "HKEY_LOCAL_MACHINE.hive" and "HKEY_CURRENT_USER.hive".
// A hive holds "[key\path]" sections with "name=dword:XXXXXXXX" and "name=hex:xx,xx,..."
// lines; key and value names compare without regard to case. A hive can be written only when
// the process may write its file (or create it in the folder): a machine hive installed
// read-only for the candidate's account plays the part of a machine root that needs an
// administrator. Each write rewrites the hive through a temporary file and a rename.
//
// Nothing on this platform reads these values; the program keeps them so that a stored hive
// looks as the program's start leaves it. Any thread; one writer at a time (single instance).
#include <cstdint>
#include <string>
#include <vector>

namespace os {

class Registry {
 public:
  enum class Root { LocalMachine, CurrentUser };
  // The system error numbers of the original platform's registry calls.
  enum class Result { Ok = 0, NotFound = 2, AccessDenied = 5, MoreData = 234 };

  explicit Registry(std::string folder);

  std::string HivePath(Root root) const;
  bool KeyExists(Root root, const std::string& key) const;

  // Opens or creates the key; AccessDenied when the hive cannot be written.
  Result CreateKey(Root root, const std::string& key);
  // Values of an existing key (NotFound otherwise).
  Result SetDword(Root root, const std::string& key, const std::string& name, std::uint32_t value);
  Result SetBinary(Root root, const std::string& key, const std::string& name, const std::vector<std::uint8_t>& data);
  Result GetDword(Root root, const std::string& key, const std::string& name, std::uint32_t* value) const;
  // MoreData when the value is longer than maxBytes (nothing is returned then).
  Result GetBinary(Root root, const std::string& key, const std::string& name, std::vector<std::uint8_t>* data,
                   size_t maxBytes) const;

 private:
  struct Value {
    std::string name;
    bool dword = false;
    std::vector<std::uint8_t> bytes;  // a DWORD as 4 bytes, little-endian
  };
  struct Key {
    std::string name;
    std::vector<Value> values;
  };
  using Hive = std::vector<Key>;

  bool Load(Root root, Hive* hive) const;
  Result Store(Root root, const Hive& hive);
  bool Writable(Root root) const;
  Result SetValue(Root root, const std::string& key, Value value);
  Result FindValue(Root root, const std::string& key, const std::string& name, Value* value) const;

  std::string folder_;
};

}  // namespace os
