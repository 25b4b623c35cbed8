#pragma once
// The virtual machine probe. Any thread.
//
// The processor's hypervisor bit (CPUID leaf 1, ECX bit 31, set by every common hypervisor for
// its guests) or DMI strings naming a hypervisor (<root>/sys/class/dmi/id: sys_vendor,
// product_name, board_vendor, bios_vendor). Reading the descriptor-table registers, as older
// clients did, gives no answer on current processors: with UMIP the kernel returns fixed dummy
// values to user space whatever the machine is.
#include <string>

namespace checks {

// CPUID's hypervisor bit (false on processors without CPUID).
bool CpuReportsHypervisor();
// The hypervisor the DMI strings under root name ("VMware", "QEMU", ...), or empty.
std::string DmiHypervisor(const std::string& root = "/");

bool VirtualMachineProbe(const std::string& root, bool cpuHypervisorBit);
inline bool VirtualMachineProbe() { return VirtualMachineProbe("/", CpuReportsHypervisor()); }

}  // namespace checks
