/*
 * Derives the identity that goes with a device's data and converts it to JSON, log text and a
 * hash. DeviceInfo is read from a configuration and is absent without a usable proof or, for a
 * brokered slave, a usable serial number; fromDeviceInfo then turns it into the DTO. Times are
 * written as local time without a zone and read back as local, so stored JSON keeps its meaning
 * only while the time zone stays the same.
 */
#include "application/device_data/device_info.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <stdexcept>

#include "domain/workflows/device_configuration.h"
#include "shared/extensions/date_time_extension.h"

namespace halvex::device_data {

namespace {

// Matches c and its lower case, so a letter must be passed in upper case. Empty text matches as
// well.
bool onlyOf(const std::string& text, char c) {
  return std::all_of(text.begin(), text.end(), [c](char x) { return x == c || x == std::tolower(c); });
}

// A proof whose parts are missing, or only "0"s or only "F"s, is no proof.
std::optional<PhysicalPresenceProof> usableProof(const DeviceConfiguration& configuration) {
  if (!configuration.metadata()) return std::nullopt;
  auto proof = configuration.metadata()->physicalPresenceProof();
  if (!proof) return std::nullopt;
  for (const std::string* part : {&proof->nfcChipIdentification, &proof->nfcSecurityIdentificationCode})
    if (part->empty() || onlyOf(*part, '0') || onlyOf(*part, 'F')) return std::nullopt;
  return proof;
}

}  // namespace

std::optional<std::string> brokeredSlaveSerialNumber(const DevicePropertyValue& value) {
  std::string serial;
  if (auto* s = std::get_if<SerialNumberPropertyValue>(&value))
    serial = s->value.representation();
  else if (auto* t = std::get_if<StringPropertyValue>(&value))
    serial = t->value;
  else
    return std::nullopt;  // nothing to name the slave by
  // Empty text counts as blank too, as all_of is true for no characters. "00-00 0" gives nothing,
  // while "00-10" is returned unchanged with its zeros.
  const bool blank = std::all_of(serial.begin(), serial.end(), [](char c) { return c == '0' || c == '-' || c == ' '; });
  if (blank) return std::nullopt;
  return serial;
}

std::optional<DeviceInfo> DeviceInfo::fromConfiguration(const DeviceConfiguration& configuration) {
  auto proof = usableProof(configuration);
  if (!proof) return std::nullopt;
  return DeviceInfo{proof->nfcChipIdentification,
                    proof->nfcSecurityIdentificationCode,
                    configuration.metadata()->serialNumber().representation(),
                    configuration.correlationId(),
                    configuration.creationTime(),
                    configuration.softwareModuleVersions(),
                    configuration.deviceProfile() ? std::optional(configuration.deviceProfile()->dataProfile()) : std::nullopt};
}

// The slave has its own serial number and data profile but shares the proof, correlation id and
// time of the main device. Its software versions stay empty.
std::optional<DeviceInfo> DeviceInfo::fromBrokerSlave(const BrokeredSlave& slave, const DeviceConfiguration& configuration) {
  auto proof = usableProof(configuration);
  if (!proof) return std::nullopt;
  auto value = configuration.getValue(slave.serialNumberProperty);
  if (!value) return std::nullopt;
  auto serial = brokeredSlaveSerialNumber(*value);
  if (!serial) return std::nullopt;
  return DeviceInfo{proof->nfcChipIdentification, proof->nfcSecurityIdentificationCode, *serial,
                    configuration.correlationId(), configuration.creationTime(), {}, slave.dataProfile};
}

DeviceInfoDto DeviceInfoDto::fromDeviceInfo(const DeviceInfo& info) {
  if (info.sic.size() > 24) throw std::invalid_argument("sic must not be longer than 24 characters");
  // The DTO's sic differs from that of DeviceInfo: the last 8 characters of nfcId go in front.
  // "04A1B2C3D4E5F6" and "1234" give "C3D4E5F61234", and the limit above keeps the result within
  // 32. The size test is needed because size minus 8 would wrap around for a shorter id.
  const std::string nfcTail = info.nfcId.size() > 8 ? info.nfcId.substr(info.nfcId.size() - 8) : info.nfcId;
  return DeviceInfoDto{info.nfcId,
                       nfcTail + info.sic,
                       info.serialNumber,
                       info.correlationId.toString(),
                       info.connectionTime,
                       info.softwareModuleVersions,
                       info.dataProfile ? std::optional(info.dataProfile->toString()) : std::nullopt};
}

nlohmann::json DeviceInfoDto::toJson() const {
  nlohmann::json json = nlohmann::json::object();
  json["nfcId"] = nfcId;
  json["sic"] = sic;
  json["serialNumber"] = serialNumber;
  json["correlationId"] = correlationId;
  json["connectionTime"] = localIsoDateTime(connectionTime);
  json["softwareModuleVersions"] = softwareModuleVersions;
  json["dataProfile"] = dataProfile ? nlohmann::json(*dataProfile) : nlohmann::json(nullptr);
  return json;
}

DeviceInfoDto DeviceInfoDto::fromJson(const nlohmann::json& json) {
  if (!json.is_object()) throw std::invalid_argument("device info is not an object");
  // Checked up front so that the error names the missing key. dataProfile is not in the list,
  // since it may be missing or null.
  for (const char* key : {"nfcId", "sic", "serialNumber", "correlationId", "connectionTime", "softwareModuleVersions"})
    if (!json.contains(key)) throw std::invalid_argument(std::string("device info lacks ") + key);
  DeviceInfoDto dto;
  dto.nfcId = json.at("nfcId").get<std::string>();
  dto.sic = json.at("sic").get<std::string>();
  dto.serialNumber = json.at("serialNumber").get<std::string>();
  dto.correlationId = json.at("correlationId").get<std::string>();
  dto.connectionTime = parseIsoDateTime(json.at("connectionTime").get<std::string>());
  const auto& versions = json.at("softwareModuleVersions");
  // A list must be refused here, as items() would give its indexes as module names.
  if (!versions.is_object()) throw std::invalid_argument("softwareModuleVersions is not an object");
  for (const auto& [k, v] : versions.items()) dto.softwareModuleVersions[k] = v.get<std::string>();
  if (json.contains("dataProfile") && !json.at("dataProfile").is_null())
    dto.dataProfile = json.at("dataProfile").get<std::string>();
  return dto;
}

std::string DeviceInfoDto::toLogText() const {
  return "DeviceInfoDto{nfcId: " + nfcId + ", sic: " + maskSecret(sic) + ", serialNumber: " + serialNumber +
         ", correlationId: " + correlationId + "}";
}

// DTOs that differ only in other fields share a hash, which hash containers allow. Equality must
// not call two DTOs equal when one of these three fields differs.
std::size_t DeviceInfoDtoHash::operator()(const DeviceInfoDto& dto) const {
  std::hash<std::string> h;
  std::size_t seed = h(dto.nfcId);
  for (const std::string* part : {&dto.sic, &dto.serialNumber}) seed ^= h(*part) + 0x9e3779b9 + (seed << 6) + (seed >> 2);
  return seed;
}

std::string maskSecret(const std::string& secret) {
  // "abcd" becomes "****", as two characters from each end would show it all; "abcde" becomes
  // "ab*de".
  if (secret.size() <= 4) return std::string(secret.size(), '*');
  return secret.substr(0, 2) + std::string(secret.size() - 4, '*') + secret.substr(secret.size() - 2);
}

std::int64_t millisecondsSinceEpoch(std::chrono::system_clock::time_point time) {
  // floor rounds towards the past before 1970 too: half a millisecond before the epoch gives -1,
  // where a duration_cast would give 0.
  return std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
}

std::string localIsoDateTime(std::chrono::system_clock::time_point time) {
  // floor keeps the rest between 0 and 999999 microseconds, before 1970 too, so no negative
  // fraction is printed.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(time - seconds).count();
  const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(micros / 1000));
  std::string text = buffer;
  // Three more digits are added only when needed: 123000 microseconds print as .123 and 123456 as
  // .123456. buffer can be reused, as text holds a copy.
  if (micros % 1000 != 0) {
    std::snprintf(buffer, sizeof buffer, "%03d", static_cast<int>(micros % 1000));
    text += buffer;
  }
  return text;
}

std::chrono::system_clock::time_point parseIsoDateTime(const std::string& text) {
  const auto time = parseIso8601(text, ZonelessTime::local);
  if (!time) throw std::invalid_argument("not an ISO-8601 date and time: " + text);
  return *time;
}

}  // namespace halvex::device_data
