// The machine's network adapters with their addresses, MAC-address helpers (text form, the maker's
// address block and the device family that a MAC address codes) and IPv4 helpers. Addresses and
// ports are in host byte order unless a name says otherwise. Any thread.
//
// A MAC address is a 48-bit number whose byte 0 (the first in the text form) is the most
// significant, or two halves: the high one holds bytes 0 and 1, the low one bytes 2 to 5.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ox {

struct NetworkAdapterInfo {
    NetworkAdapterInfo(bool dhcp, std::vector<std::string> ips, std::vector<std::string> gates,
                       std::vector<std::string> masks, std::uint32_t high, std::uint32_t low, std::uint32_t mtuBytes,
                       std::uint32_t speed, std::string name, std::string text);

    // Same DHCP flag, MAC address, first IP address and first gateway.
    bool operator==(const NetworkAdapterInfo& other) const;

    bool dhcpEnabled;
    std::vector<std::string> ipAddresses;  // at least one; "0.0.0.0" for none
    std::vector<std::string> gateways;     // the same
    std::vector<std::string> netMasks;     // one per IP address
    std::uint32_t macHigh;
    std::uint32_t macLow;
    std::uint32_t mtu;  // 0xFFFFFFFF when unknown
    std::uint32_t linkSpeed_Mbps;
    std::string adapterName;
    std::string description;
};

inline constexpr std::uint32_t kUnknownMtu = 0xFFFFFFFF;

// Clears the list and fills it in the system's order; returns the number of adapters.
std::size_t getNetworkAdapterInfo(std::vector<NetworkAdapterInfo>& adapters);

std::uint64_t macFromParts(std::uint32_t high, std::uint32_t low);
void macToParts(std::uint64_t mac, std::uint32_t& high, std::uint32_t& low);
// "01:02:03:04:05:0a".
std::string macToString(std::uint64_t mac);
std::string macToString(std::uint32_t high, std::uint32_t low);
// 0 unless the text has six parts of one or two hexadecimal digits; empty parts are skipped.
std::uint64_t macFromString(const std::string& text);

// The organisationally unique identifier of the maker's own addresses, a setting of this build.
inline constexpr std::uint32_t kMakerOui = 0x02C0DE;
bool isMakerMAC(std::uint32_t high, std::uint32_t low);
// The device family that an address of the maker's block codes in its lower three bytes; 0 otherwise.
std::uint32_t deviceFamilyFromMAC(std::uint64_t mac);

// 224.0.0.0 to 239.255.255.255.
bool isMulticastAddress(std::uint32_t address);
// The all-ones address for a text that is no address.
std::uint32_t ipFromString(const std::string& dotted);
std::uint32_t inetAddr(const std::string& dotted);  // in network byte order
std::string ipToString(std::uint32_t address);

std::uint16_t hostToNet16(std::uint16_t value);
std::uint16_t netToHost16(std::uint16_t value);
std::uint32_t hostToNet32(std::uint32_t value);
std::uint32_t netToHost32(std::uint32_t value);

}  // namespace ox
