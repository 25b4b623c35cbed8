#include "common/ProtectedValue.h"

#include <openssl/evp.h>

#include <memory>

#include "common/Md5.h"
#include "common/Settings.h"

namespace common {
namespace {

constexpr size_t kDigestLength = 32;
constexpr size_t kProgramKeyLength = 10;
constexpr size_t kSaltLength = 4;
constexpr size_t kSaltTableLength = 96;
constexpr size_t kKeyLength = 32;
constexpr size_t kIvDigits = 32;

bool IsAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}


// CBC decryption without the library's padding handling, fed in 32-byte chunks; the PKCS#7 check
// is ours so that a bad pad byte is refused the same way whatever the library version.
bool DecryptCbc(const std::string& key, const std::string& iv, const std::string& cipher, std::string* plain) {
  if (cipher.empty() || cipher.size() % 16 != 0) return false;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) return false;
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                         reinterpret_cast<const unsigned char*>(iv.data())) != 1)
    return false;
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::string out(cipher.size() + 16, '\0');
  int total = 0;
  for (size_t at = 0; at < cipher.size(); at += 32) {
    int chunk = static_cast<int>(std::min<size_t>(32, cipher.size() - at));
    int written = 0;
    if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(&out[total]), &written,
                          reinterpret_cast<const unsigned char*>(cipher.data() + at), chunk) != 1)
      return false;
    total += written;
  }
  int written = 0;
  if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(&out[total]), &written) != 1) return false;
  total += written;
  out.resize(total);
  if (out.empty()) return false;
  unsigned char pad = static_cast<unsigned char>(out.back());
  if (pad < 1 || pad > 16 || pad > out.size()) return false;
  for (size_t i = out.size() - pad; i < out.size(); ++i)
    if (static_cast<unsigned char>(out[i]) != pad) return false;
  out.resize(out.size() - pad);
  *plain = std::move(out);
  return true;
}

}  // namespace

ProtectionKeys ProtectionKeys::Defaults() {
  return {"Xq7Lm2Rv9K",
          "XMB$zRm*b]#+lL%EG1TodOp5A8~FjZ&h{C|Nn0yrDk!?e7w[@q,>(Ii4g^a.Uf9SW:utK26QvV<}P)sYJ3c-Hx_/"
          "XMB$zRm*",
          "s>}5/AG:-9UD]o^YvH)4&|@$VZaSKmgk0+iIxEWM"};
}

ProtectionKeys ProtectionKeys::FromSettings() {
  ProtectionKeys keys = Defaults();
  const Settings& settings = Settings::Instance();
  std::string programKey = settings.GetUtf8(L"protect", L"program_key", keys.programKey);
  std::string saltTable = settings.GetUtf8(L"protect", L"salt_table", keys.saltTable);
  std::string padTable = settings.GetUtf8(L"protect", L"pad_table", keys.padTable);
  if (programKey.size() == kProgramKeyLength && IsAscii(programKey)) keys.programKey = programKey;
  if (saltTable.size() == kSaltTableLength && IsAscii(saltTable)) keys.saltTable = saltTable;
  if (padTable.size() >= kKeyLength && IsAscii(padTable)) keys.padTable = padTable;
  return keys;
}

bool HexToBytes(const std::string& hex, std::string* bytes) {
  if (hex.size() % 2 != 0) return false;
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
  }
  *bytes = std::move(out);
  return true;
}

std::string BytesToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0f];
  }
  return out;
}

bool DeriveProtectionKey(const ProtectionKeys& keys, const std::string& salt, std::string* key) {
  if (salt.size() != kSaltLength || keys.saltTable.size() != kSaltTableLength) return false;
  std::string derived;
  for (size_t i = 0; i < keys.programKey.size(); ++i) {
    unsigned char s = static_cast<unsigned char>(salt[i % kSaltLength]);
    if (s >= 0x80) return false;
    derived += keys.programKey[i];
    derived += keys.saltTable[(i * s) % kSaltTableLength];
  }
  if (derived.size() < kKeyLength) derived += keys.padTable.substr(0, kKeyLength - derived.size());
  if (derived.size() < kKeyLength) return false;
  *key = derived.substr(0, kKeyLength);
  return true;
}

std::string DecodeProtectedValue(const std::string& value) {
  if (value.size() <= kDigestLength) return {};
  return DecodeProtectedValue(value, ProtectionKeys::FromSettings());
}

std::string DecodeProtectedValue(const std::string& value, const ProtectionKeys& keys) {
  if (value.size() <= kDigestLength) return {};
  std::string expected = value.substr(value.size() - kDigestLength);
  std::string rest = value.substr(0, value.size() - kDigestLength);
  if (Md5HexUpper(rest + keys.programKey) != expected) return {};
  if (rest.size() < kSaltLength + 32) return {};
  size_t n = rest.size() - kSaltLength;
  if (n % 16 != 0) return {};
  std::string salt = rest.substr(rest.size() - 2 - kSaltLength, kSaltLength);
  std::string body = rest.substr(0, rest.size() - 2 - kSaltLength) + rest.substr(rest.size() - 2);
  std::string key, iv, cipher, plain;
  if (!DeriveProtectionKey(keys, salt, &key)) return {};
  if (!HexToBytes(body.substr(n - kIvDigits), &iv)) return {};
  if (!HexToBytes(body.substr(0, n - kIvDigits), &cipher)) return {};
  if (!DecryptCbc(key, iv, cipher, &plain)) return {};
  return plain;
}

}  // namespace common
