#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/cloud_job/cloud_job.h"
#include "application/device_data/device_info.h"
#include "domain/profiles/device_profile/device_property_extensions.h"
#include "halvex_logging/logger.h"

namespace halvex::device_data {



// Why no request could be built for a device.
class DeviceDataException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One cloud-relevant data point with its value.
struct DataSamplePropertyDto {
  std::string cloudId;
  CloudValue cloudValue;
  bool isPublishedInCloud = true;
  bool isPrivacyRelevant = false;
  std::optional<std::string> datapointId;

  nlohmann::json toJson() const;
  static DataSamplePropertyDto fromJson(const nlohmann::json& json);
  bool operator==(const DataSamplePropertyDto&) const = default;
};

// Cloud id to cloud value, in the order of the data points.
using SampleData = std::vector<std::pair<std::string, CloudValue>>;

struct DeviceDataSampleDto {
  SampleData data;
  std::chrono::system_clock::time_point timestamp{};
  bool operator==(const DeviceDataSampleDto&) const = default;
};

struct UploadDeviceDataRequestDto {
  std::int64_t sendtime = 0;
  std::string dataProfile;
  std::vector<DeviceDataSampleDto> samples;  // exactly one
  std::vector<DataSamplePropertyDto> properties;

  // The body of the upload, with the sample's data chosen from the properties.
  nlohmann::ordered_json toUploadJson(bool hasOwner) const;
};

struct DeviceDataRequest {
  UploadDeviceDataRequestDto request;
  DeviceInfoDto deviceInfo;
  CloudJob cloudJob{};
  // The samples' data maps as a short list text, for the log search.
  std::string deviceSamplesPayload() const;
};

struct NetworkDeviceDto {
  std::string address;  // "broker" or "subdevice"
  std::string serialNumber;
  bool operator==(const NetworkDeviceDto&) const = default;
};

struct PublishNetworkOfDevicesRequestDto {
  std::string name = "broker";
  std::string type = "broker";
  std::optional<std::string> displayName = "Broker";
  std::vector<NetworkDeviceDto> devices;

  nlohmann::ordered_json toJson() const;
  static PublishNetworkOfDevicesRequestDto fromJson(const nlohmann::json& json);
  bool operator==(const PublishNetworkOfDevicesRequestDto&) const = default;
};

struct DeviceNetworkRequest {
  PublishNetworkOfDevicesRequestDto request;
  DeviceInfoDto deviceInfo;
  CloudJob cloudJob{};
  std::string networkOfDevicesPayload() const;
};

nlohmann::json cloudValueToJson(const CloudValue& value);
// Numbers with a fraction or exponent become reals, other numbers ints.
CloudValue cloudValueFromJson(const nlohmann::json& json);
std::string cloudValueText(const CloudValue& value);
// "(", elements joined by ", ", ")"; above 80 characters middle elements become "...", keeping
// at least the first three and the last two.
std::string shortListText(const std::vector<std::string>& elements);

// The data points that may go to the cloud.
namespace DataSampleValueMapper {
// Not published: never. Privacy relevant: only for a device with an owner. Each answer is logged
// at debug level with its reason (by default to "DataSampleValueMapper").
bool isDevicePropertyUploadable(const DataSamplePropertyDto& property, bool hasOwner,
                                const logging::LoggerPtr& logger = nullptr);
SampleData filterSampleData(bool hasOwner, const std::vector<DataSamplePropertyDto>& properties,
                            const logging::LoggerPtr& logger = nullptr);
SampleData getAllSampleData(const std::vector<DataSamplePropertyDto>& properties);
}  // namespace DataSampleValueMapper

namespace DataSamplePropertyExtractor {
std::vector<DataSamplePropertyDto> extractProperties(const DeviceConfiguration& configuration);
std::vector<DataSamplePropertyDto> extractBrokeredSlaveProperties(const BrokeredSlave& slave,
                                                                  const DeviceConfiguration& configuration);
std::optional<DataSamplePropertyDto> createDataSampleProperty(const DeviceConfiguration& configuration,
                                                              const DeviceProperty& property);
}  // namespace DataSamplePropertyExtractor

// The three requests a read or write of a device gives.
class DeviceDataRequestFactory {
public:
  template <typename T, typename E>
  using Outcome = std::variant<T, E>;

  // The request, or why there is none.
  Outcome<DeviceDataRequest, DeviceDataException> createMainDeviceSamplesRequest(
      const DeviceConfiguration& configuration) const;
  // One request per brokered slave with an identity, or the reasons why none could be built.
  Outcome<std::vector<DeviceDataRequest>, std::vector<DeviceDataException>> createBrokeredSlaveSamplesRequests(
      const DeviceConfiguration& configuration) const;
  Outcome<DeviceNetworkRequest, DeviceDataException> createNetworkOfDevicesRequest(
      const DeviceConfiguration& configuration) const;
};

}  // namespace halvex::device_data
