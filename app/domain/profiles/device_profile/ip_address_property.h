#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace halvex {

// The data points whose values are IPv4 addresses written as dotted text.
enum class IpAddressProperty { ipNetworkMask, ipHostAddress, ipGateway, dns1Address, dns2Address };

inline constexpr std::array<IpAddressProperty, 5> kIpAddressProperties{
    IpAddressProperty::ipNetworkMask, IpAddressProperty::ipHostAddress, IpAddressProperty::ipGateway,
    IpAddressProperty::dns1Address, IpAddressProperty::dns2Address};

// The four numbers of a dotted IPv4 text ("192.168.0.10"), or none when the text is not exactly
// that: each part 0..255 in decimal digits without sign, blanks or leading zeros. Callers refuse
// such a text with a hint instead of writing it as 0.0.0.0.
std::optional<std::array<int, 4>> parseIpv4Address(std::string_view text);

namespace IpAddressPropertyExtension {
const std::string& datapointName(IpAddressProperty property);  // "SetIpNetworkMask", ...
std::string toString(IpAddressProperty property);              // "IpAddressProperty.ipGateway"
// Exact and case-sensitive.
bool isIpAddressProperty(const std::string& datapointName);
// One of the five by name, or any data point coded as a dotted IPv4 address.
bool holdsIpAddress(const std::string& datapointName, const std::string& codingName);
// A text `parseIpv4Address` takes.
bool isValidIpv4Text(const std::string& text);
}  // namespace IpAddressPropertyExtension

}  // namespace halvex
