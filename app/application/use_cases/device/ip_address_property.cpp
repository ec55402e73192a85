/*
 * Ties the IP address settings to their data point names and reads IPv4 texts. isIpAddressProperty
 * searches through dataPointName, so the names are kept in one switch only.
 */
#include "application/use_cases/device/ip_address_property.h"

#include <algorithm>

namespace halvex {

std::string_view dataPointName(IpAddressProperty property) {
  switch (property) {
    case IpAddressProperty::ipNetworkMask: return "SetIpNetworkMask";
    case IpAddressProperty::ipHostAddress: return "SetIpHostAddress";
    case IpAddressProperty::ipGateway: return "SetIpGateway";
    case IpAddressProperty::dns1Address: return "SetDns1Address";
    case IpAddressProperty::dns2Address: return "SetDns2Address";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

std::string toString(IpAddressProperty property) {
  switch (property) {
    case IpAddressProperty::ipNetworkMask: return "IpAddressProperty.ipNetworkMask";
    case IpAddressProperty::ipHostAddress: return "IpAddressProperty.ipHostAddress";
    case IpAddressProperty::ipGateway: return "IpAddressProperty.ipGateway";
    case IpAddressProperty::dns1Address: return "IpAddressProperty.dns1Address";
    case IpAddressProperty::dns2Address: return "IpAddressProperty.dns2Address";
  }
  return "IpAddressProperty";
}

bool isIpAddressProperty(std::string_view name) {
  return std::any_of(kIpAddressProperties.begin(), kIpAddressProperties.end(),
                     [name](IpAddressProperty p) { return dataPointName(p) == name; });
}

// Accepts exactly four decimal numbers from 0 to 255 with single dots between them. Spaces, signs,
// empty parts and leading zeros give no result: "0" is a valid part, "01" is not.
std::optional<std::array<int, 4>> parseIpv4Address(std::string_view text) {
  std::array<int, 4> parts{};
  size_t part = 0;
  size_t position = 0;
  while (true) {
    const size_t start = position;
    int value = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
      value = value * 10 + (text[position] - '0');
      // Checked after every digit, so the value cannot pass 2559 and a long row of digits cannot
      // overflow the int.
      if (value > 255) return std::nullopt;
      ++position;
    }
    const size_t digits = position - start;
    if (digits == 0 || (digits > 1 && text[start] == '0')) return std::nullopt;
    parts[part++] = value;
    // Leaves before a dot is looked for, so anything after the fourth number, even a dot, fails
    // the length check below.
    if (part == 4) break;
    if (position >= text.size() || text[position] != '.') return std::nullopt;
    ++position;
  }
  if (position != text.size()) return std::nullopt;
  return parts;
}

}  // namespace halvex
