/*
 * Checks and splits dotted IPv4 text, and ties the address properties to their data point names
 * through one table.
 */
#include "domain/profiles/device_profile/ip_address_property.h"

namespace halvex {

std::optional<std::array<int, 4>> parseIpv4Address(std::string_view text) {
  std::array<int, 4> parts{};
  size_t part = 0;
  size_t position = 0;
  while (true) {
    const size_t start = position;
    int value = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
      value = value * 10 + (text[position] - '0');
      // Testing after each digit keeps value at 2559 or less, so a long run of digits cannot
      // overflow the int.
      if (value > 255) return std::nullopt;
      ++position;
    }
    const size_t digits = position - start;
    // Refuses an empty part, as in "1..2.3", and a leading zero, as in "01"; a lone "0" passes.
    if (digits == 0 || (digits > 1 && text[start] == '0')) return std::nullopt;
    parts[part++] = value;
    // Leaves before a dot is required, since none follows the fourth part. Text such as
    // "1.2.3.4.5" then fails the length check after the loop.
    if (part == 4) break;
    if (position >= text.size() || text[position] != '.') return std::nullopt;
    ++position;
  }
  if (position != text.size()) return std::nullopt;
  return parts;
}

}  // namespace halvex

namespace halvex::IpAddressPropertyExtension {
namespace {
struct Row {
  const char* member;
  std::string datapoint;
};
// Rows stand in the order of the enum members, because lookups use the enum value as the index.
const std::array<Row, 5>& rows() {
  static const std::array<Row, 5> table{{{"ipNetworkMask", "SetIpNetworkMask"},
                                         {"ipHostAddress", "SetIpHostAddress"},
                                         {"ipGateway", "SetIpGateway"},
                                         {"dns1Address", "SetDns1Address"},
                                         {"dns2Address", "SetDns2Address"}}};
  return table;
}
}  // namespace

const std::string& datapointName(IpAddressProperty property) { return rows()[static_cast<size_t>(property)].datapoint; }

std::string toString(IpAddressProperty property) {
  return std::string("IpAddressProperty.") + rows()[static_cast<size_t>(property)].member;
}

bool isIpAddressProperty(const std::string& name) {
  for (const auto& row : rows())
    if (row.datapoint == name) return true;
  return false;
}

// The coding name lets data points outside the table count as addresses too.
bool holdsIpAddress(const std::string& datapointName, const std::string& codingName) {
  return isIpAddressProperty(datapointName) || codingName == "Ipv4EncoderDecoder";
}

bool isValidIpv4Text(const std::string& text) { return parseIpv4Address(text).has_value(); }

}  // namespace halvex::IpAddressPropertyExtension
