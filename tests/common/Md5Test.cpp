/*
 * Compares the lower-case and upper-case hex digests with known values, for plain text, for
 * lengths around the 64-byte block and for bytes outside ASCII.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "common/Md5.h"

using namespace common;

TEST(Md5, Rfc1321VectorsInBothCases) {
  struct Case {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    std::string upper = c.digest;
    // toupper needs a value in the unsigned char range, hence the inner cast.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(Md5Hex(c.text), c.digest) << c.text;
    EXPECT_EQ(Md5HexUpper(c.text), upper) << c.text;
  }
}

TEST(Md5, BlockBoundariesAndBinaryBytes) {
  // 55/56/64 bytes straddle the padding rule; the expected digests come from md5sum.
  EXPECT_EQ(Md5Hex(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
  // Padding adds one marker byte and an 8-byte length: 55 + 9 = 64 fits one block, 56 needs a
  // second one, and 64 gets a whole block of padding.
  EXPECT_EQ(Md5Hex(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
  EXPECT_EQ(Md5Hex(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
  // The explicit length is needed because the leading zero byte would otherwise end the string at
  // once.
  EXPECT_EQ(Md5Hex(std::string("\0\xff\x80", 3)), "4fd64cb80c3f86e1e9d0f559af8b370f");
}
