/*
 * Turns the serial field of an IDENTIFY block into the decimal machine number. ExtractSerial's
 * text passes through RetainSerial, which keeps the first usable one, and ComputeMachineNumber
 * reduces that to 32 bits. A result of 0, as from an empty serial, makes ProbeMachineNumber use
 * FallbackNumber instead.
 */
#include "SerialNumber.h"

#include <cstdio>

namespace hwstamp {
namespace {

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

uint32_t Fold(uint64_t v) { return static_cast<uint32_t>(v ^ (v >> 32)); }

void SwapWords(IdentifyBlock& identify, int firstWord, int lastWord) {
  for (int w = firstWord; w <= lastWord; ++w) std::swap(identify[2 * w], identify[2 * w + 1]);
}

}  // namespace

SerialText ExtractSerial(const IdentifyBlock& identify) {
  SerialText serial{};
  size_t at = 0;
  for (int word = 10; word <= 19; ++word) {
    serial[at++] = static_cast<char>(identify[2 * word + 1]);
    serial[at++] = static_cast<char>(identify[2 * word]);
  }
  serial[at] = '\0';
  // Stops before index 0, so an all-blank serial stays a single blank, which RetainSerial refuses.
  for (size_t i = at - 1; i > 0 && serial[i] == ' '; --i) serial[i] = '\0';
  return serial;
}

bool RetainSerial(const SerialText& candidate, SerialText& kept) {
  if (kept[0] != '\0') return false;
  // The last position counts too, so a right-justified serial with leading blanks is accepted.
  if (!IsAsciiAlnum(candidate[0]) && !IsAsciiAlnum(candidate[kSerialChars - 1])) return false;
  kept = candidate;
  kept[kSerialChars] = '\0';
  return true;
}

// Wraps modulo 2^32, and letter case makes no difference. "WD-WCA12" loses "WD-WC"; then A gives
// 10, 1 gives 101 and 2 gives 1012.
uint32_t ComputeMachineNumber(const char* serial) {
  const char* p = serial;
  if (p[0] == 'W' && p[1] == 'D' && p[2] == '-' && p[3] == 'W' && p[4] != '\0') p += 5;
  else if (p[0] == 'W' && p[1] == 'D' && p[2] == '-' && p[3] == 'W') p += 4;
  uint32_t n = 0;
  for (; *p != '\0'; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == ' ' || c == '-') continue;
    if (c >= '1' && c <= '9') {
      n = n * 10u + (c - '0');
    } else if (c >= 'A' && c <= 'Z') {
      n = n * 10u + 10u + (c - 'A');
    } else if (c >= 'a' && c <= 'z') {
      n = n * 10u + 10u + (c - 'a');
    } else {
      n = n * 10u;
    }
  }
  return n;
}

uint32_t FallbackNumber(uint64_t blockSize, uint64_t fragmentSize, uint64_t blocks, uint64_t fsid) {
  return Fold(blockSize) ^ Fold(fragmentSize) ^ Fold(blocks) ^ Fold(fsid) ^ kFallbackConstant;
}

// Numbers from 2^31 up print as negative; the longest, "-2147483648", fills the buffer with its
// terminator.
void FormatMachineNumber(uint32_t number, char (&out)[12]) {
  std::snprintf(out, sizeof out, "%ld", static_cast<long>(static_cast<int32_t>(number)));
}

// Inverse of ExtractSerial: pads with blanks or cuts to the field's length, so kernel serials take
// the same path as IDENTIFY data.
IdentifyBlock IdentifyBlockFromSerial(const std::string& text) {
  IdentifyBlock identify{};
  std::string serial = text.substr(0, kSerialChars);
  serial.resize(kSerialChars, ' ');
  for (size_t i = 0; i < kSerialChars; i += 2) {
    identify[20 + i] = static_cast<unsigned char>(serial[i + 1]);  // low byte: second character
    identify[20 + i + 1] = static_cast<unsigned char>(serial[i]);
  }
  return identify;
}

// HDIO_GET_IDENTITY returns these strings already swapped into reading order; ExtractSerial
// expects the raw word order.
void RestoreIdentifyByteOrder(IdentifyBlock& identify) {
  SwapWords(identify, 10, 19);  // serial number
  SwapWords(identify, 23, 26);  // firmware revision
  SwapWords(identify, 27, 46);  // model number
}

}  // namespace hwstamp
