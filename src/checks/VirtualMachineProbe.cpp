/*
 * Reports a virtual machine when either of two signs is present: the processor's hypervisor bit or
 * a known name in the DMI strings. The bit is passed in, so the answer for a given root does not
 * depend on the processor running the code. When it is set, the DMI files are not read.
 */
#include "checks/VirtualMachineProbe.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cctype>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace checks {
namespace {

namespace fs = std::filesystem;

std::string ReadLower(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  // A file that cannot be opened leaves the line empty, and an empty line matches none of the
  // marks.
  if (in) std::getline(in, line);
  for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return line;
}

}  // namespace

bool CpuReportsHypervisor() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Zero means the processor does not offer leaf 1, so there is no bit to look at.
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (ecx & (1u << 31)) != 0;
#else
  return false;
#endif
}

std::string DmiHypervisor(const std::string& root) {
  const fs::path dir = fs::path(root.empty() ? "/" : root) / "sys/class/dmi/id";
  const std::string vendor = ReadLower(dir / "sys_vendor");
  const std::string product = ReadLower(dir / "product_name");
  const std::string board = ReadLower(dir / "board_vendor");
  const std::string bios = ReadLower(dir / "bios_vendor");
  // The newlines keep a mark from matching across the end of one string and the start of the next.
  const std::string all = vendor + "\n" + product + "\n" + board + "\n" + bios;
  static const std::vector<std::pair<const char*, const char*>> marks = {
      {"vmware", "VMware"},
      {"virtualbox", "VirtualBox"},
      {"innotek", "VirtualBox"},
      {"qemu", "QEMU"},
      {"kvm", "KVM"},
      {"xen", "Xen"},
      {"parallels", "Parallels"},
      {"bochs", "Bochs"},
      {"bhyve", "bhyve"},
      {"amazon ec2", "Amazon EC2"},
      {"google compute engine", "Google Compute Engine"}};
  // The first mark found decides the name: strings holding both "qemu" and "kvm" give "QEMU".
  for (const auto& [mark, name] : marks)
    if (all.find(mark) != std::string::npos) return name;
  // Hyper-V guests: the vendor's own name on a product called "Virtual Machine".
  if (vendor.find("microsoft") != std::string::npos && product.find("virtual machine") != std::string::npos)
    return "Hyper-V";
  return std::string();
}

bool VirtualMachineProbe(const std::string& root, bool cpuHypervisorBit) {
  return cpuHypervisorBit || !DmiHypervisor(root).empty();
}

}  // namespace checks
