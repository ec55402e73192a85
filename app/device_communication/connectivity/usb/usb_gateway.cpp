/*
 * Gives gateway records their hash, modified copies and text form. The hash covers the same five
 * fields as the defaulted equality, so a new field has to be added there as well as to copyWith
 * and toString.
 */
#include "device_communication/connectivity/usb/usb_gateway.h"

#include <functional>

namespace halvex::usb {

std::string toString(UsbGatewayType type) {
  return type == UsbGatewayType::ykn ? "UsbGatewayType.ykn" : "UsbGatewayType.halvexLink";
}

size_t UsbGateway::hash() const {
  size_t h = 0;
  // The shifted terms make the result depend on the order of the fields, not just on their set of
  // values.
  auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  std::hash<std::string> text;
  mix(text(comPort));
  mix(text(name));
  mix(text(serialNumber));
  mix(static_cast<size_t>(type));
  mix(text(firmwareVersion));
  return h;
}

UsbGateway UsbGateway::copyWith(std::optional<std::string> newComPort, std::optional<std::string> newName,
                                std::optional<std::string> newSerialNumber, std::optional<UsbGatewayType> newType,
                                std::optional<std::string> newFirmwareVersion) const {
  // An absent argument keeps the current field, whereas an empty string replaces it.
  return {newComPort.value_or(comPort), newName.value_or(name), newSerialNumber.value_or(serialNumber),
          newType.value_or(type), newFirmwareVersion.value_or(firmwareVersion)};
}

std::string UsbGateway::toString() const {
  return "UsbGateway(comPort: " + comPort + ", name: " + name + ", serialNumber: " + serialNumber +
         ", type: " + usb::toString(type) + ", firmwareVersion: " + firmwareVersion + ")";
}

}  // namespace halvex::usb
