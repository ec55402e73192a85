#pragma once
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "domain/device/correlation_id.h"
#include "domain/workflows/device_configuration.h"
#include "domain/profiles/device_profile/device_profile.h"

namespace halvex::device_data {



// The serial number of a brokered slave in its text form; none when the value holds none: an empty
// text, or the zeros a device answers for a sub-device that is not connected, which would put every
// such slave under one cloud identity, or a value of another kind.
std::optional<std::string> brokeredSlaveSerialNumber(const DevicePropertyValue& value);

// A device as the cloud knows it, with the proof of physical presence read from its NFC chip.
struct DeviceInfo {
  std::string nfcId;
  std::string sic;
  std::string serialNumber;
  CorrelationId correlationId{""};
  std::chrono::system_clock::time_point connectionTime{};
  std::map<std::string, std::string> softwareModuleVersions;
  std::optional<DataProfile> dataProfile;

  // None without physical presence proof.
  static std::optional<DeviceInfo> fromConfiguration(const DeviceConfiguration& configuration);
  // None without proof of the main device or without a serial number of the sub-device (also
  // when its serial-number value is neither a serial number nor a text).
  static std::optional<DeviceInfo> fromBrokerSlave(const BrokeredSlave& slave, const DeviceConfiguration& configuration);
};

// The transfer form; its SIC carries the last eight characters of the NFC id in front.
struct DeviceInfoDto {
  std::string nfcId;
  std::string sic;
  std::string serialNumber;
  std::string correlationId;
  std::chrono::system_clock::time_point connectionTime{};
  std::map<std::string, std::string> softwareModuleVersions;
  std::optional<std::string> dataProfile;

  // std::invalid_argument "sic must not be longer than 24 characters".
  static DeviceInfoDto fromDeviceInfo(const DeviceInfo& info);
  nlohmann::json toJson() const;
  // std::invalid_argument (or a JSON error) for a missing key or a value of the wrong kind.
  static DeviceInfoDto fromJson(const nlohmann::json& json);

  // For log lines: the SIC never appears in the clear.
  std::string toLogText() const;

  bool operator==(const DeviceInfoDto& other) const {
    return nfcId == other.nfcId && sic == other.sic && serialNumber == other.serialNumber;
  }
};

struct DeviceInfoDtoHash {
  std::size_t operator()(const DeviceInfoDto& dto) const;
};

// Only the first and last characters of a secret stay readable.
std::string maskSecret(const std::string& secret);

// Local time, ISO-8601 with milliseconds (and microseconds when not zero), no zone.
std::string localIsoDateTime(std::chrono::system_clock::time_point time);
// Reads the form above (a trailing "Z" means UTC); std::invalid_argument otherwise.
std::chrono::system_clock::time_point parseIsoDateTime(const std::string& text);
// Floor of the microseconds divided by 1,000.
std::int64_t millisecondsSinceEpoch(std::chrono::system_clock::time_point time);

}  // namespace halvex::device_data
