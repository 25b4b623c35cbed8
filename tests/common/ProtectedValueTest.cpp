/*
 * Makes protected values with the command line tool or the encoder and checks that decoding
 * returns the plain text, or an empty string for anything malformed. A value holds hex ciphertext,
 * IV and salt, followed by a 32-character upper-case MD5 digest taken over all of that plus the
 * program key. The keys come from the shared Settings object or are passed in. The rejection tests
 * build values with a correct digest, so that the checks behind the digest are reached too.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "ProtectedValueEncoder.h"
#include "common/Md5.h"
#include "common/ProtectedValue.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "support/TestSupport.h"

using namespace common;

namespace {

// Runs the protect-value tool built beside the tests and returns its first output line.
std::string RunTool(const std::string& args) {
  // The arguments go to the shell as given, so callers quote any text containing spaces
  // themselves.
  std::string command = "'" + testsupport::BinDir() + "protect-value' " + args;
  // pclose is the deleter, so the pipe is closed on each way out; unique_ptr does not call it for
  // a null pipe.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return {};
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string Encode(const std::string& plain, bool pkcs7 = true,
                   const ProtectionKeys& keys = ProtectionKeys::Defaults()) {
  std::string value;
  // A fixed salt and IV make the value repeatable. With pkcs7 false the text is encrypted as
  // passed, so the caller supplies the padding and can supply a wrong one. EXPECT is used because
  // ASSERT cannot return from a function that has a result.
  EXPECT_TRUE(tools::EncodeProtectedValue(plain, keys, "s4LT", std::string(16, '\x5a'), &value, pkcs7));
  return value;
}

// Replaces the part before the digest and seals it again with a correct digest.
std::string Reseal(const std::string& rest, const ProtectionKeys& keys = ProtectionKeys::Defaults()) {
  return rest + Md5HexUpper(rest + keys.programKey);
}

class ProtectedValue : public ::testing::Test {
 protected:
  // Settings is one shared object: each test starts from a file of its own, and TearDown detaches
  // it again before the folder goes.
  void SetUp() override { Settings::Instance().LoadFrom(dir_.wpath() + L"settings.ini"); }
  void TearDown() override { Settings::Instance().LoadFrom(L""); }
  testsupport::TempDir dir_;
};

}  // namespace

TEST_F(ProtectedValue, ToolValuesDecode) {
  // The 16-byte text fills an AES block exactly, so its padding takes a whole extra block.
  for (std::string text : {"a", "secret-app-key-0123456789", "exactly sixteen!", "中文 value"}) {
    std::string value = RunTool("'" + text + "'");
    ASSERT_GE(value.size(), 32u + 32 + 4 + 32);  // one block, IV, salt, digest
    EXPECT_EQ(DecodeProtectedValue(value), text);
  }
  // Fixed salt and IV give a repeatable value; random ones differ from run to run.
  std::string fixed = RunTool("--salt Ab12 --iv 000102030405060708090a0b0c0d0e0f hello");
  EXPECT_EQ(fixed, RunTool("--salt Ab12 --iv 000102030405060708090a0b0c0d0e0f hello"));
  // The salt starts 38 characters from the end: two more characters follow it before the 32 of the
  // digest.
  EXPECT_EQ(fixed.substr(fixed.size() - 38, 4), "Ab12");
  EXPECT_EQ(DecodeProtectedValue(fixed), "hello");
  EXPECT_NE(RunTool("hello"), RunTool("hello"));
}

TEST_F(ProtectedValue, KeysComeFromSettings) {
  std::string settings = dir_.File("settings.ini");
  testsupport::WriteFile(settings, "[protect]\nprogram_key=K0K1K2K3K4\n");
  std::string value = RunTool("--settings '" + settings + "' configured");
  // Default keys do not open it (other digest key); the settings do.
  EXPECT_EQ(DecodeProtectedValue(value, ProtectionKeys::Defaults()), "");
  // Writing the file does not change what is already loaded, so it has to be loaded again before
  // the keys are read.
  Settings::Instance().LoadFrom(Utf8ToWide(settings));
  EXPECT_EQ(ProtectionKeys::FromSettings().programKey, "K0K1K2K3K4");
  EXPECT_EQ(DecodeProtectedValue(value), "configured");
  // A key of another length than 10 characters is not taken.
  testsupport::WriteFile(settings, "[protect]\nprogram_key=short\n");
  Settings::Instance().LoadFrom(Utf8ToWide(settings));
  EXPECT_EQ(ProtectionKeys::FromSettings().programKey, ProtectionKeys::Defaults().programKey);
}

TEST(ProtectedValueKey, DerivationInterleavesKeyAndSaltTableThenPads) {
  ProtectionKeys keys;
  keys.programKey = "0123456789";
  // The table is the 95 printable ASCII characters from space on plus one '!', 96 in all, so index
  // k below 95 holds the character 0x20 + k. Index 65, for example, is 'a'.
  for (int i = 0; i < 95; ++i) keys.saltTable += static_cast<char>(0x20 + i);
  keys.saltTable += '!';
  keys.padTable = "abcdefghijklmnopqrstuvwxyzABCDEF";
  // Salt "AAAA" (65): table indexes (i * 65) % 96 = 0 65 34 3 68 37 6 71 40 9.
  std::string key;
  ASSERT_TRUE(DeriveProtectionKey(keys, "AAAA", &key));
  // Ten key characters alternate with ten table characters, and the first 12 of padTable bring the
  // 20 up to 32.
  EXPECT_EQ(key, "0 1a2B3#4d5E6&7g8H9)abcdefghijkl");
  // Each key position uses salt character i mod 4: "A\x01\x02\x03" changes the odd positions.
  ASSERT_TRUE(DeriveProtectionKey(keys, std::string("A\x01\x02\x03", 4), &key));
  // Positions 0, 4 and 8 still use 'A'. Position 2 now uses 2 * 2 = 4, which is '$', and position
  // 7 uses 7 * 3 = 21, which is '5'.
  EXPECT_EQ(key, std::string("0 1!2$3)4d5%6,758H9)abcdefghijkl"));
  // The salt has the right length of four bytes; it fails because two of them are above 0x7F.
  EXPECT_FALSE(DeriveProtectionKey(keys, "AA\xc3\xa9", &key));
}

TEST(ProtectedValueRejects, BrokenValues) {
  ProtectionKeys keys = ProtectionKeys::Defaults();
  std::string good = Encode("payload");
  // Proves that the unchanged value opens, so each failure below comes from the change made to it.
  ASSERT_EQ(DecodeProtectedValue(good, keys), "payload");
  std::string rest = good.substr(0, good.size() - 32);

  std::string lowerDigest = good;
  for (size_t i = good.size() - 32; i < good.size(); ++i)
    lowerDigest[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowerDigest[i])));
  // Without a letter in the digest, lower-casing would change nothing and the next check would
  // prove nothing.
  ASSERT_NE(lowerDigest, good);
  EXPECT_EQ(DecodeProtectedValue(lowerDigest, keys), "");

  std::string nonHex = rest;
  nonHex[0] = 'G';
  std::string nonAsciiSalt = rest;
  nonAsciiSalt[rest.size() - 6] = '\xc3';
  std::string shortCipher = rest.substr(16);  // n = 48: half an AES block

  // The resealed rows pass the digest check and must fail at a later one. Before the digest,
  // "payload" takes 32 cipher, 32 IV and 4 salt characters, so the last 36 alone hold no
  // ciphertext. In the padding rows the final byte gives the padding length: 0 and 17 lie outside
  // 1 to 16, and 3 requires three equal bytes where the first is 2.
  struct Case {
    const char* what;
    std::string value;
  } cases[] = {
      {"empty", ""},
      {"32 characters", Md5HexUpper(keys.programKey)},
      {"digest of other text", rest + Md5HexUpper(rest)},
      {"flipped body digit", (rest[0] == '0' ? "1" : "0") + good.substr(1)},
      {"non-hex digit", Reseal(nonHex)},
      {"non-ASCII salt", Reseal(nonAsciiSalt)},
      {"length not a block", Reseal(shortCipher)},
      {"length not multiple of 16", Reseal(rest.substr(2))},
      {"iv only", Reseal(rest.substr(rest.size() - 36))},
      {"pad byte 0", Encode(std::string(15, 'x') + '\0', false)},
      {"pad byte 17", Encode(std::string(15, 'x') + '\x11', false)},
      {"pad bytes differ", Encode(std::string(13, 'x') + "\x02\x03\x03", false)},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeProtectedValue(c.value, keys), "") << c.what;
}

TEST(ProtectedValueAccepts, FullPaddingBlock) {
  ProtectionKeys keys = ProtectionKeys::Defaults();
  // The two ends of the valid range: a padding of 16 removes a whole block, a padding of 1 a
  // single byte.
  EXPECT_EQ(DecodeProtectedValue(Encode(std::string(16, 'y') + std::string(16, '\x10'), false), keys),
            std::string(16, 'y'));
  EXPECT_EQ(DecodeProtectedValue(Encode(std::string(15, 'y') + '\x01', false), keys), std::string(15, 'y'));
  // Longer than one 32-byte chunk.
  std::string longText(100, 'z');
  EXPECT_EQ(DecodeProtectedValue(Encode(longText), keys), longText);
}

TEST(HexToBytes, PairsOfEitherCaseAndOddLengthFails) {
  std::string bytes = "unchanged";
  EXPECT_TRUE(HexToBytes("00aFfF7e", &bytes));
  EXPECT_EQ(bytes, std::string("\x00\xaf\xff\x7e", 4));
  EXPECT_TRUE(HexToBytes("", &bytes));
  EXPECT_EQ(bytes, "");
  // A failed call must leave the output as it was, for an odd length as well as for characters
  // that are not hex.
  bytes = "unchanged";
  EXPECT_FALSE(HexToBytes("abc", &bytes));
  EXPECT_FALSE(HexToBytes("zz", &bytes));
  EXPECT_EQ(bytes, "unchanged");
}
