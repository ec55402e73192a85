#pragma once
#include <cstdint>
#include <string>

namespace halvex {

// The version of a device's data layout ("DDV"): a header byte and a 24-bit data version.
class DeviceVersion {
public:
  DeviceVersion(uint8_t headerVersion, uint32_t dataVersion);

  uint8_t headerVersion() const { return headerVersion_; }
  uint32_t dataVersion() const { return dataVersion_; }
  // "0x7", "0x1a2b": lower case, no padding.
  std::string headerVersionHex() const;
  std::string dataVersionHex() const;
  // Name of the default device profile of a device that names none: "PROFILE_DDV_07_001A2B".
  std::string profileName() const;
  // "DeviceVersion{headerVersion: 7, dataVersion: 1a2b}"
  std::string toString() const;

  bool operator==(const DeviceVersion&) const = default;

private:
  uint8_t headerVersion_;
  uint32_t dataVersion_;
};

}  // namespace halvex

template <>
struct std::hash<halvex::DeviceVersion> {
  size_t operator()(const halvex::DeviceVersion& v) const {
    return std::hash<uint64_t>{}((static_cast<uint64_t>(v.headerVersion()) << 32) | v.dataVersion());
  }
};
