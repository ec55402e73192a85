#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace halvex::usb {

enum class UsbGatewayType { ykn = 0, halvexLink = 1 };
std::string toString(UsbGatewayType type);  // "UsbGatewayType.ykn"

// A USB gateway to the QV-Bus as the discovery lists it. On Linux comPort is the device node.
struct UsbGateway {
  std::string comPort;
  std::string name;
  std::string serialNumber;  // the device-id part of the port record
  UsbGatewayType type = UsbGatewayType::ykn;
  std::string firmwareVersion = "N/A";  // until the connector reads it

  bool operator==(const UsbGateway&) const = default;
  size_t hash() const;
  UsbGateway copyWith(std::optional<std::string> comPort = std::nullopt, std::optional<std::string> name = std::nullopt,
                      std::optional<std::string> serialNumber = std::nullopt,
                      std::optional<UsbGatewayType> type = std::nullopt,
                      std::optional<std::string> firmwareVersion = std::nullopt) const;
  // "UsbGateway(comPort: ..., name: ..., serialNumber: ..., type: ..., firmwareVersion: ...)"
  std::string toString() const;
};

struct UsbGatewayChangeNotification {
  bool added;  // arrival true, removal false
  UsbGateway gateway;
  UsbGatewayType type() const { return gateway.type; }
  bool operator==(const UsbGatewayChangeNotification&) const = default;
};

}  // namespace halvex::usb
