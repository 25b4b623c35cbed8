// What a disk answers to IDENTIFY: the serial extraction and the number made of it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzTarget.h"
#include "hwstamp/SerialNumber.h"

namespace {

void UseSerial(const hwstamp::SerialText& serial, hwstamp::SerialText& kept) {
  // The extraction promises a terminated text of at most 20 characters.
  if (std::memchr(serial.data(), '\0', serial.size()) == nullptr) std::abort();
  hwstamp::RetainSerial(serial, kept);
  char text[12];
  hwstamp::FormatMachineNumber(hwstamp::ComputeMachineNumber(serial.data()), text);
}

}  // namespace

TAVRO_FUZZ_TARGET(identify_serial) {
  hwstamp::IdentifyBlock block{};
  std::copy_n(input.begin(), std::min(input.size(), block.size()), block.begin());
  hwstamp::SerialText kept{};
  UseSerial(hwstamp::ExtractSerial(block), kept);
  hwstamp::RestoreIdentifyByteOrder(block);
  UseSerial(hwstamp::ExtractSerial(block), kept);
  // The kernel's plain-text serial goes through the same extraction.
  UseSerial(hwstamp::ExtractSerial(hwstamp::IdentifyBlockFromSerial(input)), kept);
  if (kept[0] != '\0') hwstamp::ComputeMachineNumber(kept.data());
}
