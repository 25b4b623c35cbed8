// libHwStamp.so: a stable decimal machine number derived from the first fixed disk's hardware
// serial (or the root file system's geometry). Loaded at run time by the client; one export.
// Not thread-safe: the result lives in a static buffer until the next call.
#include "DiskProbe.h"
#include "SerialNumber.h"

extern "C" __attribute__((visibility("default"))) const char* HwStamp() {
  static char result[12];
  hwstamp::FormatMachineNumber(hwstamp::ProbeMachineNumber(hwstamp::ProbeRoots{}), result);
  return result;
}
