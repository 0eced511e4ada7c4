#include "foundation/NetworkAdapter.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "foundation/StringHelpers.h"

namespace ox {
namespace {

constexpr char kNoAddress[] = "0.0.0.0";
constexpr int kMacBytes = 6;

struct FamilyRange {
    std::uint32_t first;
    std::uint32_t last;  // inclusive
    std::uint32_t family;
};

// By the serial part of the address, its lower three bytes.
constexpr FamilyRange kFamilies[] = {
    {0x304000, 0x307FFF, 0x10004}, {0x400000, 0x407FFF, 0x10001}, {0x500000, 0x507FFF, 0x10002},
    {0x600000, 0x61FFFF, 0x10003}, {0x700000, 0x707FFF, 0x10005}, {0x708000, 0x70BFFF, 0x10003},
    {0x70C000, 0x70CFFF, 0x10006}, {0x800000, 0x807FFF, 0x30000}, {0x000B00, 0x000BFF, 0x30000},
    {0x900000, 0x907FFF, 0x30002}, {0x910000, 0x917FFF, 0x30001}, {0x920000, 0x927FFF, 0x30003},
};

struct Adapter {
    std::uint64_t mac = 0;
    std::vector<std::string> addresses;
    std::vector<std::string> masks;
};

std::string dotted(const sockaddr* address) {
    char text[INET_ADDRSTRLEN] = {};
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(address);
    ::inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text);
    return text;
}

// The default gateway of each interface, from the kernel's routing table.
std::map<std::string, std::string> gatewaysByInterface() {
    std::map<std::string, std::string> gateways;
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line);  // the headings
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway;
        if (fields >> name >> destination >> gateway && destination == "00000000" && !gateways.contains(name)) {
            // The kernel writes the address as it lies in memory, in network byte order.
            in_addr address{};
            address.s_addr = static_cast<in_addr_t>(std::strtoul(gateway.c_str(), nullptr, 16));
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &address, text, sizeof text);
            gateways[name] = text;
        }
    }
    return gateways;
}

std::uint32_t mtuOf(const std::string& name) {
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return kUnknownMtu;
    }
    ifreq request{};
    name.copy(request.ifr_name, IFNAMSIZ - 1);
    const bool known = ::ioctl(probe, SIOCGIFMTU, &request) == 0;
    ::close(probe);
    return known ? static_cast<std::uint32_t>(request.ifr_mtu) : kUnknownMtu;
}

std::uint32_t linkSpeedOf(const std::string& name) {
    std::ifstream file("/sys/class/net/" + name + "/speed");
    long speed = 0;
    return file >> speed && speed > 0 ? static_cast<std::uint32_t>(speed) : 0;
}

std::vector<std::string> orNoAddress(std::vector<std::string> list) {
    if (list.empty()) {
        list.emplace_back(kNoAddress);
    }
    return list;
}

}  // namespace

NetworkAdapterInfo::NetworkAdapterInfo(bool dhcp, std::vector<std::string> ips, std::vector<std::string> gates,
                                       std::vector<std::string> masks, std::uint32_t high, std::uint32_t low,
                                       std::uint32_t mtuBytes, std::uint32_t speed, std::string name, std::string text)
    : dhcpEnabled(dhcp),
      ipAddresses(std::move(ips)),
      gateways(std::move(gates)),
      netMasks(std::move(masks)),
      macHigh(high),
      macLow(low),
      mtu(mtuBytes),
      linkSpeed_Mbps(speed),
      adapterName(std::move(name)),
      description(std::move(text)) {}

bool NetworkAdapterInfo::operator==(const NetworkAdapterInfo& other) const {
    const auto first = [](const std::vector<std::string>& list) { return list.empty() ? std::string() : list[0]; };
    return dhcpEnabled == other.dhcpEnabled && macHigh == other.macHigh && macLow == other.macLow &&
           first(ipAddresses) == first(other.ipAddresses) && first(gateways) == first(other.gateways);
}

std::size_t getNetworkAdapterInfo(std::vector<NetworkAdapterInfo>& adapters) {
    adapters.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return 0;
    }
    std::vector<std::string> order;
    std::map<std::string, Adapter> found;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        const std::string name = entry->ifa_name;
        if (!found.contains(name)) {
            order.push_back(name);
        }
        Adapter& adapter = found[name];
        if (entry->ifa_addr->sa_family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            for (int i = 0; i < kMacBytes && i < link->sll_halen; ++i) {
                adapter.mac = (adapter.mac << 8) | link->sll_addr[i];
            }
        } else if (entry->ifa_addr->sa_family == AF_INET) {
            adapter.addresses.push_back(dotted(entry->ifa_addr));
            adapter.masks.push_back(entry->ifa_netmask != nullptr ? dotted(entry->ifa_netmask) : kNoAddress);
        }
    }
    ::freeifaddrs(list);

    const std::map<std::string, std::string> gateways = gatewaysByInterface();
    for (const std::string& name : order) {
        const Adapter& adapter = found[name];
        std::uint32_t high = 0, low = 0;
        macToParts(adapter.mac, high, low);
        std::vector<std::string> gateway;
        if (const auto route = gateways.find(name); route != gateways.end()) {
            gateway.push_back(route->second);
        }
        adapters.emplace_back(false, orNoAddress(adapter.addresses), orNoAddress(std::move(gateway)),
                              orNoAddress(adapter.masks), high, low, mtuOf(name), linkSpeedOf(name), name, name);
    }
    return adapters.size();
}

std::uint64_t macFromParts(std::uint32_t high, std::uint32_t low) {
    return (static_cast<std::uint64_t>(high & 0xFFFF) << 32) | low;
}

void macToParts(std::uint64_t mac, std::uint32_t& high, std::uint32_t& low) {
    high = static_cast<std::uint32_t>(mac >> 32) & 0xFFFF;
    low = static_cast<std::uint32_t>(mac);
}

std::string macToString(std::uint64_t mac) {
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", static_cast<unsigned>(mac >> 40) & 0xFF,
                  static_cast<unsigned>(mac >> 32) & 0xFF, static_cast<unsigned>(mac >> 24) & 0xFF,
                  static_cast<unsigned>(mac >> 16) & 0xFF, static_cast<unsigned>(mac >> 8) & 0xFF,
                  static_cast<unsigned>(mac) & 0xFF);
    return text;
}

std::string macToString(std::uint32_t high, std::uint32_t low) {
    return macToString(macFromParts(high, low));
}

std::uint64_t macFromString(const std::string& text) {
    std::vector<std::string> parts;
    if (split(text, ":", parts) != kMacBytes) {
        return 0;
    }
    std::uint64_t mac = 0;
    for (const std::string& part : parts) {
        if (part.size() > 2 || part.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            return 0;
        }
        std::uint32_t byte = 0;
        parseUnsigned(part, &byte, true, 0);
        mac = (mac << 8) | byte;
    }
    return mac;
}

bool isMakerMAC(std::uint32_t high, std::uint32_t low) {
    return (((high & 0xFFFF) << 8) | (low >> 24)) == kMakerOui;
}

std::uint32_t deviceFamilyFromMAC(std::uint64_t mac) {
    std::uint32_t high = 0, low = 0;
    macToParts(mac, high, low);
    if (!isMakerMAC(high, low)) {
        return 0;
    }
    const std::uint32_t serial = low & 0xFFFFFF;
    const auto range =
        std::ranges::find_if(kFamilies, [&](const FamilyRange& r) { return serial >= r.first && serial <= r.last; });
    return range != std::end(kFamilies) ? range->family : 0;
}

bool isMulticastAddress(std::uint32_t address) {
    const std::uint32_t top = address >> 24;
    return top >= 224 && top <= 239;
}

std::uint32_t ipFromString(const std::string& dotted) {
    return ntohl(inetAddr(dotted));
}

std::uint32_t inetAddr(const std::string& dotted) {
    return ::inet_addr(dotted.c_str());
}

std::string ipToString(std::uint32_t address) {
    in_addr converted{};
    converted.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &converted, text, sizeof text);
    return text;
}

std::uint16_t hostToNet16(std::uint16_t value) {
    return htons(value);
}

std::uint16_t netToHost16(std::uint16_t value) {
    return ntohs(value);
}

std::uint32_t hostToNet32(std::uint32_t value) {
    return htonl(value);
}

std::uint32_t netToHost32(std::uint32_t value) {
    return ntohl(value);
}

}  // namespace ox
