/*
 * Builds the adapter list by joining two sources on the interface name: sysfs gives the driver,
 * hardware address and type, and getifaddrs gives the IPv4 addresses. The one-argument
 * ListNetworkAdapters supplies the live addresses, while the other takes them as a map and so
 * depends only on its arguments and the tree under root. Unreadable attributes become empty or
 * zero values and do not drop the adapter.
 */
#include "platform/devices/NetworkAdapters.h"

#include "platform/devices/SysfsFile.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace devices {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "08:00:27:ab:cd:ef" -> "08-00-27-AB-CD-EF".
// "XX-XX-..." from sysfs's "xx:xx:..."; "" for anything else (no hardware address to show).
std::string MacText(const std::string& sysfsAddress) {
  std::string out;
  for (size_t i = 0; i < sysfsAddress.size(); ++i) {
    const char c = sysfsAddress[i];
    // Every third character must be the colon: in "08:00", index 2 is the separator and the other
    // four are hex digits.
    if (i % 3 == 2) {
      if (c != ':') return std::string();
      out += '-';
    } else if (std::isxdigit(static_cast<unsigned char>(c))) {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else {
      return std::string();
    }
  }
  // A whole number of pairs leaves a remainder of 2 (17 characters for six bytes), so empty text,
  // a lone digit or a trailing colon yields "". The number of pairs is not limited, so longer
  // hardware addresses convert too.
  return out.size() % 3 == 2 ? out : std::string();
}

// Null is accepted because getifaddrs may give an entry without a netmask.
std::string DottedIPv4(const sockaddr* address) {
  if (!address || address->sa_family != AF_INET) return "0.0.0.0";
  char text[INET_ADDRSTRLEN] = {};
  const auto* in = reinterpret_cast<const sockaddr_in*>(address);
  if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) return "0.0.0.0";
  return text;
}

}  // namespace

const std::vector<std::string>& VirtualMacPrefixes() {
  static const std::vector<std::string> prefixes = {"08-00-27", "00-05-69", "00-0C-29", "00-50-56",
                                                    "00-1C-14", "00-1C-42", "00-03-FF", "00-0F-4B"};
  return prefixes;
}

std::map<std::string, std::vector<AdapterAddress>> InterfaceAddresses() {
  std::map<std::string, std::vector<AdapterAddress>> result;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return result;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    // An interface can have a null address here, and one with several IPv4 addresses comes up once
    // for each, which is why the map holds vectors.
    if (!a->ifa_name || !a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    result[a->ifa_name].push_back({DottedIPv4(a->ifa_addr), DottedIPv4(a->ifa_netmask), "0.0.0.0"});
  }
  ::freeifaddrs(list);
  return result;
}

std::vector<NetworkAdapter> ListNetworkAdapters(const std::string& root,
                                                const std::map<std::string, std::vector<AdapterAddress>>& addresses) {
  std::vector<NetworkAdapter> adapters;
  const fs::path classDir = fs::path(root.empty() ? "/" : root) / "sys/class/net";
  std::error_code ec;
  // The error_code forms keep a missing or failing directory from throwing; the loop then ends
  // with the adapters gathered so far.
  for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
    NetworkAdapter a;
    a.name = it->path().filename().string();
    const fs::path dir = it->path();
    std::error_code linkError;
    a.hasDevice = fs::exists(dir / "device", linkError);
    if (a.hasDevice) {
      const fs::path driver = fs::read_symlink(dir / "device/driver", linkError);
      if (!linkError) a.description = driver.filename().string();
    }
    const std::string mac = ReadSysfsLine(dir / "address");
    if (!mac.empty() && mac != "00:00:00:00:00:00") a.mac = MacText(mac);
    // stoi throws on the empty text of an unreadable file, which leaves type 0.
    try {
      a.type = std::stoi(ReadSysfsLine(dir / "type"));
    } catch (...) {
      a.type = 0;
    }
    auto found = addresses.find(a.name);
    if (found != addresses.end() && !found->second.empty()) a.addresses = found->second;
    else a.addresses.push_back({"0.0.0.0", "0.0.0.0", "0.0.0.0"});

    const bool vendorPrefix = std::any_of(VirtualMacPrefixes().begin(), VirtualMacPrefixes().end(),
                                          [&](const std::string& p) { return a.mac.rfind(p, 0) == 0; });
    // Needs description and mac filled in above. The prefixes match only because MacText has
    // already produced upper-case hex with dashes: a card at 08:00:27:ab:cd:ef is virtual even
    // with a device and an ordinary driver name.
    a.isVirtual = !a.hasDevice || Lower(a.description).find("virtual") != std::string::npos || vendorPrefix;
    adapters.push_back(std::move(a));
  }
  // Directory order is unspecified. The comparison is textual, so "eth10" comes before "eth2".
  std::sort(adapters.begin(), adapters.end(),
            [](const NetworkAdapter& x, const NetworkAdapter& y) { return x.name < y.name; });
  return adapters;
}

std::vector<NetworkAdapter> ListNetworkAdapters(const std::string& root) {
  return ListNetworkAdapters(root, InterfaceAddresses());
}

}  // namespace devices
