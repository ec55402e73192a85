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
}  // namespace IpAddressPropertyExtension

}  // namespace halvex
