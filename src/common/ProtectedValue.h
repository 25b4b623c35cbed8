#pragma once
// Protected configuration values: hexadecimal AES-256-CBC ciphertext and initialisation vector
// with a 4-character salt worked in, followed by an upper-case MD5 integrity digest over the rest
// and the program key. The key is derived from the program key and the salt through the salt and
// pad tables. Values are produced outside the program (tools/protect-value); the program only
// decodes. Pure functions, any thread; every failure gives an empty result and no message.
#include <string>

namespace common {

// The program key, salt table and pad table. The built-in defaults can be replaced in
// settings.ini, section [protect]: program_key (exactly 10 ASCII characters), salt_table
// (exactly 96 ASCII characters), pad_table (at least 32 ASCII characters); a setting that breaks
// these rules is ignored.
struct ProtectionKeys {
  std::string programKey;
  std::string saltTable;
  std::string padTable;

  static ProtectionKeys Defaults();
  static ProtectionKeys FromSettings();
};

// Every pair of hexadecimal digits (either case) becomes one byte. False (and *bytes untouched)
// for an odd length or a character that is not a hexadecimal digit.
bool HexToBytes(const std::string& hex, std::string* bytes);
// The inverse: two upper-case hexadecimal digits per byte.
std::string BytesToHex(const std::string& bytes);

// The 32 AES key bytes for salt (4 ASCII characters). False for a salt that is not ASCII.
bool DeriveProtectionKey(const ProtectionKeys& keys, const std::string& salt, std::string* key);

// The plaintext of value, or the empty text for an empty or broken value.
std::string DecodeProtectedValue(const std::string& value);
std::string DecodeProtectedValue(const std::string& value, const ProtectionKeys& keys);

}  // namespace common
