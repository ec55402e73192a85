#pragma once
#include <string>
#include <vector>

namespace halvex {

// The data points whose values are IPv4 addresses written as dotted text.
enum class IpAddressProperty { ipNetworkMask, ipHostAddress, ipGateway, dns1Address, dns2Address };

namespace IpAddressPropertyExtension {
const std::string& datapointName(IpAddressProperty property);  // "SetIpNetworkMask", ...
std::string toString(IpAddressProperty property);              // "IpAddressProperty.ipGateway"
// Exact and case-sensitive.
bool isIpAddressProperty(const std::string& datapointName);
// One of the five by name, or any data point coded as a dotted IPv4 address.
bool holdsIpAddress(const std::string& datapointName, const std::string& codingName);
// Four groups of 0..255 that the IPv4 coding takes.
bool isValidIpv4Text(const std::string& text);
}  // namespace IpAddressPropertyExtension

}  // namespace halvex
