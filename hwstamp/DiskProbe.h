#pragma once
// The device side of the disk serial library: which disks are asked, in which order, and the
// fallback. Kept thin; the roots are parameters so that tests run it on a fixture tree.
#include <cstdint>
#include <string>

#include "SerialNumber.h"

namespace hwstamp {

struct ProbeRoots {
  std::string dev = "/dev/";  // device nodes (sda ... sdd, hda ... hdd)
  std::string sys = "/sys/";  // sysfs (block/<disk>/...)
  std::string fsRoot = "/";   // file system whose geometry is the fallback
};

enum class ProbeSource { None, AtaIdentify, KernelSerial };

struct ProbeOutcome {
  ProbeSource source = ProbeSource::None;  // which path succeeded (None: no disk answered)
  SerialText serial{};                     // the serial kept (empty when none was usable)
  bool fallback = false;                   // the number came from the file-system geometry
};

// The whole probe: ATA IDENTIFY of drives 0 to 3; only when none answers, the serials the kernel
// reports for the first fixed disks; then the number, or the fallback when it is 0.
uint32_t ProbeMachineNumber(const ProbeRoots& roots, ProbeOutcome* outcome = nullptr);

// One disk's serial as the kernel reports it without special rights (NVMe controller serial,
// virtio serial, SCSI VPD page 0x80), trailing blanks cut, leading ones kept; empty when it
// reports none.
std::string KernelDiskSerial(const std::string& sysBlockDisk);

}  // namespace hwstamp
