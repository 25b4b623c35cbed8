#pragma once
// MD5 (RFC 1321) of a byte string as hexadecimal text. Pure functions, any thread.
#include <string>

namespace common {

// 32 lower-case hexadecimal digits.
std::string Md5Hex(const std::string& text);
// The same digest as 32 upper-case digits.
std::string Md5HexUpper(const std::string& text);

}  // namespace common
