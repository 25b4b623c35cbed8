#include "common/Md5.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace common {
namespace {

// RFC 1321 state: four chaining words, a 64-bit bit count, a 64-byte block buffer.
class Md5 {
 public:
  void Update(const unsigned char* data, size_t size) {
    size_t used = static_cast<size_t>((bits_ / 8) % 64);
    bits_ += static_cast<uint64_t>(size) * 8;
    size_t free = 64 - used;
    size_t i = 0;
    if (size >= free) {
      std::memcpy(buffer_ + used, data, free);
      Transform(buffer_);
      for (i = free; i + 64 <= size; i += 64) Transform(data + i);
      used = 0;
    }
    std::memcpy(buffer_ + used, data + i, size - i);
  }

  std::array<unsigned char, 16> Final() {
    unsigned char length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(bits_ >> (8 * i));
    static const unsigned char kPadding[64] = {0x80};
    size_t used = static_cast<size_t>((bits_ / 8) % 64);
    Update(kPadding, used < 56 ? 56 - used : 120 - used);
    Update(length, 8);
    std::array<unsigned char, 16> digest{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) digest[i * 4 + j] = static_cast<unsigned char>(state_[i] >> (8 * j));
    return digest;
  }

 private:
  static uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

  void Transform(const unsigned char* block) {
    static const uint32_t kT[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const int kS[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
      x[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
             uint32_t(block[i * 4 + 3]) << 24;
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      int g;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      uint32_t next = b + Rotl(a + f + kT[i] + x[g], kS[(i / 16) * 4 + i % 4]);
      a = d;
      d = c;
      c = b;
      b = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
  }

  uint32_t state_[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
  uint64_t bits_ = 0;
  unsigned char buffer_[64] = {};
};

std::string Digest(const std::string& text, const char* digits) {
  Md5 md5;
  md5.Update(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  std::string out;
  for (unsigned char byte : md5.Final()) {
    out += digits[byte >> 4];
    out += digits[byte & 0x0f];
  }
  return out;
}

}  // namespace

std::string Md5Hex(const std::string& text) { return Digest(text, "0123456789abcdef"); }

std::string Md5HexUpper(const std::string& text) { return Digest(text, "0123456789ABCDEF"); }

}  // namespace common
