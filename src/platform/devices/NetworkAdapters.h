#pragma once
// The network adapters of this machine: the interfaces of <root>/sys/class/net with their IPv4
// addresses (getifaddrs). Any thread.
//
// An adapter is *virtual* when
//   - it has no device behind it in sysfs (no <root>/sys/class/net/<if>/device: loopback,
//     bridges, veth pairs, tun/tap, VPN interfaces), or
//   - its description (the name of the driver bound to its device) contains "virtual" in any
//     letter case, or
//   - its hardware address starts with a prefix of the virtualisation vendors (VirtualPrefixes).
#include <map>
#include <string>
#include <vector>

namespace devices {

struct AdapterAddress {
  std::string ip;       // dotted IPv4
  std::string mask;     // dotted IPv4
  std::string gateway;  // the adapter's first gateway (dotted IPv4), "0.0.0.0" when none is known
};

struct NetworkAdapter {
  std::string name;         // interface name ("eth0")
  std::string description;  // driver name ("e1000e"), empty without a device
  std::string mac;          // "00-1A-2B-3C-4D-5E" (upper-case hex, "-"), empty when not Ethernet-like
  int type = 0;             // ARPHRD type from sysfs (1 = Ethernet)
  bool dhcp = false;        // not known on this platform
  bool wins = false;        // not used on this platform
  bool hasDevice = false;   // a device sits behind it in sysfs
  bool isVirtual = false;
  std::vector<AdapterAddress> addresses;  // "0.0.0.0" alone when it has no IPv4 address
};

// The eight vendor prefixes of virtual network cards, as "XX-XX-XX".
const std::vector<std::string>& VirtualMacPrefixes();

// IPv4 addresses and masks of every interface, from getifaddrs: name -> entries.
std::map<std::string, std::vector<AdapterAddress>> InterfaceAddresses();

// The adapters of root's sysfs, each with the addresses given for its name (an interface without
// one gets the single entry "0.0.0.0"). In directory order, sorted by name.
std::vector<NetworkAdapter> ListNetworkAdapters(const std::string& root,
                                                const std::map<std::string, std::vector<AdapterAddress>>& addresses);
// The same with this machine's addresses.
std::vector<NetworkAdapter> ListNetworkAdapters(const std::string& root = "/");

}  // namespace devices
