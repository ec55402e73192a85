#include "domain/profiles/device_profile/ip_address_property.h"

#include <array>

#include "domain/profiles/device_profile/string_property_encoder_decoder.h"

namespace halvex::IpAddressPropertyExtension {
namespace {
struct Row {
  const char* member;
  std::string datapoint;
};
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

bool holdsIpAddress(const std::string& datapointName, const std::string& codingName) {
  return isIpAddressProperty(datapointName) || codingName == "Ipv4EncoderDecoder";
}

bool isValidIpv4Text(const std::string& text) {
  try {
    return Ipv4EncoderDecoder().encode(text, 4).has_value();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace halvex::IpAddressPropertyExtension
