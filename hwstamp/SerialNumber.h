#pragma once
// The pure part of the disk serial library: reading the serial out of ATA IDENTIFY data, turning
// it into the 32-bit machine number, the file-system fallback and the decimal text. No I/O.
#include <array>
#include <cstdint>
#include <string>

namespace hwstamp {

constexpr size_t kIdentifySize = 512;
constexpr size_t kSerialChars = 20;
using IdentifyBlock = std::array<unsigned char, kIdentifySize>;
// 20 serial characters and a terminator.
using SerialText = std::array<char, kSerialChars + 1>;
// Mixed into the fallback number so that it does not look like plain file-system figures.
constexpr uint32_t kFallbackConstant = 0x5A17C3E9u;

// Words 10 to 19 of the IDENTIFY data (little-endian words as the device sends them), high byte
// first, terminated; trailing blanks are cut, the first character never.
SerialText ExtractSerial(const IdentifyBlock& identify);

// Copies candidate into kept when kept is still empty and the candidate's first or twentieth
// character is an ASCII letter or digit. True when it was kept.
bool RetainSerial(const SerialText& candidate, SerialText& kept);

// The machine number of a serial (modulo 2^32): after a leading "WD-W" the next character is
// skipped too; blanks and "-" are skipped; "1"-"9" add their digit, letters 10 + their index in
// the alphabet (case ignored); every other byte, "0" included, only multiplies by ten.
uint32_t ComputeMachineNumber(const char* serial);

// Block size XOR fragment size XOR block count XOR file-system id XOR kFallbackConstant; each
// 64-bit figure is folded to 32 bits (high half XOR low half) first.
uint32_t FallbackNumber(uint64_t blockSize, uint64_t fragmentSize, uint64_t blocks, uint64_t fsid);

// "%ld" of the number taken as a signed 32-bit value (as the 32-bit long it was written for):
// at most 11 characters.
void FormatMachineNumber(uint32_t number, char (&out)[12]);

// IDENTIFY data whose serial words hold text (its first 20 bytes, padded with blanks), so that a
// serial the kernel reports in plain text goes through the same extraction.
IdentifyBlock IdentifyBlockFromSerial(const std::string& text);

// Fixes up data from HDIO_GET_IDENTITY, whose kernel has already turned the text fields into
// plain byte order, back into the device's own layout.
void RestoreIdentifyByteOrder(IdentifyBlock& identify);

}  // namespace hwstamp
