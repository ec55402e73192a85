/*
 * Builds the requests that carry a device's values to the cloud and turns them into JSON and log
 * text. The factory reads a DeviceConfiguration through DeviceInfo and the extractor, which copies
 * values with their publish and privacy flags but filters nothing. The flags are applied in
 * toUploadJson, which is told whether there is an owner, so one request can give different bodies
 * before and after a device gets an owner. The factory returns an unusable identity as a value,
 * whereas the JSON readers throw.
 */
#include "application/device_data/device_data_request.h"

#include <cmath>
#include <sstream>

#include "domain/workflows/device_configuration.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::device_data {

namespace {

const char* const kNoMainDeviceInfo = "Failed to extract main device info due to empty serial number or physical proof";
const char* const kNoSlaveInfo = "Failed to extract brokered slave info due to empty serial number or physical proof";

std::string mapText(const SampleData& data) {
  std::string text = "{";
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i) text += ", ";
    text += data[i].first + ": " + cloudValueText(data[i].second);
  }
  return text + "}";
}

// Keeps one entry per key, as a JSON object would: a repeated key takes the last value but stays
// at its first place. Putting a=1, b=2, a=3 gives a=3, b=2.
void putValue(SampleData& data, const std::string& key, const CloudValue& value) {
  for (auto& entry : data)
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  data.emplace_back(key, value);
}

// Reads the clock once, so that sendtime and the sample's timestamp come out as the same
// millisecond number. The sample's data map stays empty here; toUploadJson fills the body from the
// properties instead.
UploadDeviceDataRequestDto newUpload(std::vector<DataSamplePropertyDto> properties, const DataProfile& profile) {
  const auto now = std::chrono::system_clock::now();
  UploadDeviceDataRequestDto dto;
  dto.sendtime = millisecondsSinceEpoch(now);
  dto.dataProfile = profile.toString();
  dto.samples.push_back(DeviceDataSampleDto{{}, now});
  dto.properties = std::move(properties);
  return dto;
}

}  // namespace

nlohmann::json cloudValueToJson(const CloudValue& value) {
  return std::visit([](const auto& v) { return nlohmann::json(v); }, value);
}

// Keeps the kind of the JSON number: 3 becomes an integer and 3.0 a double. Null, lists and
// objects throw.
CloudValue cloudValueFromJson(const nlohmann::json& json) {
  if (json.is_boolean()) return json.get<bool>();
  if (json.is_number_float()) return json.get<double>();
  if (json.is_number_integer()) return json.get<std::int64_t>();
  if (json.is_string()) return json.get<std::string>();
  throw std::invalid_argument("a cloud value is a number, a boolean or a text");
}

std::string cloudValueText(const CloudValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        // The bool case must stand before the fallback, because std::to_string would turn true
        // into "1".
        if constexpr (std::is_same_v<V, std::string>) return v;
        else if constexpr (std::is_same_v<V, bool>) return v ? "true" : "false";
        else if constexpr (std::is_same_v<V, double>) {
          std::ostringstream out;
          out << v;
          std::string text = out.str();
          // A whole double prints without a point, so 21.0 comes out as "21" and gets ".0" to tell
          // it from the integer 21. An e marks an exponent, as in 1e+20, and the n catches nan and
          // inf; none of these may get the suffix.
          if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
          return text;
        } else
          return std::to_string(v);
      },
      value);
}

std::string shortListText(const std::vector<std::string>& elements) {
  auto join = [](const std::vector<std::string>& parts) {
    std::string text = "(";
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? ", " : "") + parts[i];
    return text + ")";
  };
  std::string full = join(elements);
  if (full.size() <= 80 || elements.size() <= 5) return full;
  // Keep as many leading elements as fit, never fewer than three, and the last two.
  std::size_t head = elements.size() - 2;
  std::vector<std::string> shortened;
  // Each round drops one more element from the middle. Ten elements of 10 characters make 120 in
  // full; with 7, 6 and 5 leading ones the text has 113, 101 and 89 characters, and with 4 it has
  // 77 and the loop ends. At three leading elements it ends even if the text is still too long.
  do {
    --head;
    shortened.assign(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(head));
    shortened.push_back("...");
    shortened.insert(shortened.end(), elements.end() - 2, elements.end());
  } while (head > 3 && join(shortened).size() > 80);
  return join(shortened);
}

nlohmann::json DataSamplePropertyDto::toJson() const {
  return {{"cloudId", cloudId},
          {"cloudValue", cloudValueToJson(cloudValue)},
          {"isPublishedInCloud", isPublishedInCloud},
          {"isPrivacyRelevant", isPrivacyRelevant},
          {"datapointId", datapointId ? nlohmann::json(*datapointId) : nlohmann::json(nullptr)}};
}

// Even the two flags with defaults in the struct must be present, or at() throws. A missing
// datapointId reads like the null that toJson writes.
DataSamplePropertyDto DataSamplePropertyDto::fromJson(const nlohmann::json& json) {
  if (!json.is_object()) throw std::invalid_argument("a data sample property is not an object");
  DataSamplePropertyDto dto;
  dto.cloudId = json.at("cloudId").get<std::string>();
  dto.cloudValue = cloudValueFromJson(json.at("cloudValue"));
  dto.isPublishedInCloud = json.at("isPublishedInCloud").get<bool>();
  dto.isPrivacyRelevant = json.at("isPrivacyRelevant").get<bool>();
  if (json.contains("datapointId") && !json.at("datapointId").is_null())
    dto.datapointId = json.at("datapointId").get<std::string>();
  return dto;
}

nlohmann::ordered_json UploadDeviceDataRequestDto::toUploadJson(bool hasOwner) const {
  // ordered_json keeps the keys in the order they are set here, where plain json would sort them
  // by name.
  nlohmann::ordered_json body;
  body["sendtime"] = sendtime;
  body["dataProfile"] = dataProfile;
  body["samples"] = nlohmann::ordered_json::array();
  for (const auto& sample : samples) {
    // Starts as an object so that a sample with no uploadable property is sent as {} and not as
    // null.
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    for (const auto& [id, value] : DataSampleValueMapper::filterSampleData(hasOwner, properties))
      data[id] = std::visit([](const auto& v) { return nlohmann::ordered_json(v); }, value);
    nlohmann::ordered_json s;
    s["data"] = std::move(data);
    s["timestamp"] = millisecondsSinceEpoch(sample.timestamp);
    body["samples"].push_back(std::move(s));
  }
  return body;
}

std::string DeviceDataRequest::deviceSamplesPayload() const {
  std::vector<std::string> maps;
  for (const auto& sample : request.samples) maps.push_back(mapText(sample.data));
  return shortListText(maps);
}

nlohmann::ordered_json PublishNetworkOfDevicesRequestDto::toJson() const {
  nlohmann::ordered_json body;
  body["name"] = name;
  body["type"] = type;
  body["displayName"] = displayName ? nlohmann::ordered_json(*displayName) : nlohmann::ordered_json(nullptr);
  body["devices"] = nlohmann::ordered_json::array();
  for (const auto& d : devices) {
    nlohmann::ordered_json device;
    device["address"] = d.address;
    device["serialNumber"] = d.serialNumber;
    // NetworkDeviceDto holds no properties; the empty object is written because fromJson rejects a
    // device without this key.
    device["properties"] = nlohmann::ordered_json::object();
    body["devices"].push_back(std::move(device));
  }
  return body;
}

PublishNetworkOfDevicesRequestDto PublishNetworkOfDevicesRequestDto::fromJson(const nlohmann::json& json) {
  if (!json.is_object()) throw std::invalid_argument("a network of devices is not an object");
  PublishNetworkOfDevicesRequestDto dto;
  dto.name = json.at("name").get<std::string>();
  dto.type = json.at("type").get<std::string>();
  // The member starts as "Broker"; without this reset a null or missing displayName would read
  // back as that default and not as none.
  dto.displayName = std::nullopt;
  if (json.contains("displayName") && !json.at("displayName").is_null())
    dto.displayName = json.at("displayName").get<std::string>();
  const auto& devices = json.at("devices");
  if (!devices.is_array()) throw std::invalid_argument("devices is not a list");
  for (const auto& d : devices) {
    // contains is also false for an element that is no object, so such an element ends here too.
    // The content of properties is not read.
    if (!d.contains("properties")) throw std::invalid_argument("a network device lacks its properties");
    dto.devices.push_back({d.at("address").get<std::string>(), d.at("serialNumber").get<std::string>()});
  }
  return dto;
}

std::string DeviceNetworkRequest::networkOfDevicesPayload() const {
  std::vector<std::string> parts;
  for (const auto& d : request.devices) parts.push_back("{" + d.address + ", " + d.serialNumber + "}");
  return shortListText(parts);
}

namespace DataSampleValueMapper {

bool isDevicePropertyUploadable(const DataSamplePropertyDto& property, bool hasOwner, const logging::LoggerPtr& logger) {
  const auto& log = logger ? logger : logging::LoggerFactoryInstance::getLoggerByName("DataSampleValueMapper");
  // The id goes in as an argument: a brace in it is no placeholder.
  const auto answer = [&](bool uploadable, const char* reason) {
    log->debug(std::string("Device property id=\"{Id}\"") + reason, {property.datapointId.value_or("")});
    return uploadable;
  };
  // This test must come first: an unpublished property is refused even when the device has an
  // owner. Privacy counts only once both earlier tests are passed.
  if (!property.isPublishedInCloud)
    return answer(false, " will not be published in the cloud based on definition in device profile");
  if (hasOwner) return answer(true, " will be published in the cloud because device has owner");
  if (!property.isPrivacyRelevant) return answer(true, " will be published in the cloud because it is not privacy relevant");
  return answer(false, " will not be published in the cloud because it is privacy relevant and device has no owner");
}

// When two properties share a cloudId, the later uploadable one wins; a refused one does not
// overwrite an earlier value.
SampleData filterSampleData(bool hasOwner, const std::vector<DataSamplePropertyDto>& properties,
                            const logging::LoggerPtr& logger) {
  SampleData data;
  for (const auto& p : properties)
    if (isDevicePropertyUploadable(p, hasOwner, logger)) putValue(data, p.cloudId, p.cloudValue);
  return data;
}

// Tests neither flag, so unpublished and privacy relevant values are in the result too.
SampleData getAllSampleData(const std::vector<DataSamplePropertyDto>& properties) {
  SampleData data;
  for (const auto& p : properties) putValue(data, p.cloudId, p.cloudValue);
  return data;
}

}  // namespace DataSampleValueMapper

namespace DataSamplePropertyExtractor {

// Gives nothing when the property has no qualifiedId, the configuration holds no value for it, or
// the value has no cloud form. The flags are only copied, so properties that may not be uploaded
// are still returned.
std::optional<DataSamplePropertyDto> createDataSampleProperty(const DeviceConfiguration& configuration,
                                                              const DeviceProperty& property) {
  if (property.devicePropertyId.qualifiedId.empty()) return std::nullopt;
  auto value = configuration.getValue(property);
  if (!value) return std::nullopt;
  auto cloudValue = DevicePropertyCloudExtension::transformToCloudValue(property, *value);
  if (!cloudValue) return std::nullopt;
  std::optional<std::string> datapointId;
  if (!property.devicePropertyId.datapointId.empty()) datapointId = property.devicePropertyId.datapointId;
  return DataSamplePropertyDto{property.devicePropertyId.qualifiedId, *cloudValue, property.sendToCloud,
                               property.privacy, datapointId};
}

std::vector<DataSamplePropertyDto> extractProperties(const DeviceConfiguration& configuration) {
  std::vector<DataSamplePropertyDto> out;
  for (const auto& property : configuration.propertyToValue().keys())
    if (auto dto = createDataSampleProperty(configuration, property)) out.push_back(std::move(*dto));
  return out;
}

// The properties come from the slave, their values from the same configuration that serves the
// main device.
std::vector<DataSamplePropertyDto> extractBrokeredSlaveProperties(const BrokeredSlave& slave,
                                                                  const DeviceConfiguration& configuration) {
  std::vector<DataSamplePropertyDto> out;
  for (const auto& property : slave.deviceProperties)
    if (auto dto = createDataSampleProperty(configuration, property)) out.push_back(std::move(*dto));
  return out;
}

}  // namespace DataSamplePropertyExtractor

DeviceDataRequestFactory::Outcome<DeviceDataRequest, DeviceDataException>
DeviceDataRequestFactory::createMainDeviceSamplesRequest(const DeviceConfiguration& configuration) const {
  auto info = DeviceInfo::fromConfiguration(configuration);
  if (!info) return DeviceDataException(kNoMainDeviceInfo);
  auto dto = DeviceInfoDto::fromDeviceInfo(*info);
  return DeviceDataRequest{newUpload(DataSamplePropertyExtractor::extractProperties(configuration),
                                     configuration.deviceProfile()->dataProfile()),
                           std::move(dto)};
}

// Errors come back only if no request could be built: with three slaves of which one has no serial
// number, the two requests are returned and the error is dropped. Without slaves the result is an
// empty error list, so callers must not count on a first element. The proof is the main device's,
// so an unusable one fails every slave, with one error each.
DeviceDataRequestFactory::Outcome<std::vector<DeviceDataRequest>, std::vector<DeviceDataException>>
DeviceDataRequestFactory::createBrokeredSlaveSamplesRequests(const DeviceConfiguration& configuration) const {
  std::vector<DeviceDataRequest> requests;
  std::vector<DeviceDataException> errors;
  for (const auto& slave : configuration.deviceProfile()->brokeredSlaves()) {
    auto info = DeviceInfo::fromBrokerSlave(slave, configuration);
    if (!info) {
      errors.emplace_back(kNoSlaveInfo);
      continue;
    }
    requests.push_back(DeviceDataRequest{
        newUpload(DataSamplePropertyExtractor::extractBrokeredSlaveProperties(slave, configuration), slave.dataProfile),
        DeviceInfoDto::fromDeviceInfo(*info)});
  }
  if (!requests.empty()) return requests;
  return errors;
}

DeviceDataRequestFactory::Outcome<DeviceNetworkRequest, DeviceDataException>
DeviceDataRequestFactory::createNetworkOfDevicesRequest(const DeviceConfiguration& configuration) const {
  const auto& slaves = configuration.deviceProfile()->brokeredSlaves();
  if (slaves.empty()) return DeviceDataException("Brokered slaves are empty");
  auto info = DeviceInfo::fromConfiguration(configuration);
  if (!info) return DeviceDataException(kNoMainDeviceInfo);
  PublishNetworkOfDevicesRequestDto network;
  // metadata() can be dereferenced because fromConfiguration gives a value only when the metadata
  // is there.
  network.devices.push_back({"broker", configuration.metadata()->serialNumber().representation()});
  // A slave without a value or with a blank serial number is left out without an error, so the
  // network can hold the broker alone.
  for (const auto& slave : slaves)
    if (auto value = configuration.getValue(slave.serialNumberProperty))
      if (auto serial = brokeredSlaveSerialNumber(*value)) network.devices.push_back({"subdevice", *serial});
  return DeviceNetworkRequest{std::move(network), DeviceInfoDto::fromDeviceInfo(*info)};
}

}  // namespace halvex::device_data
