#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shared/log_search/log_search_error_id.h"

namespace halvex {

enum class NfcType { ams, panasonic, nxp };
enum class DeviceProfileSource { builtIn, externalStorage };

// A moment with the UTC offset it was seen in (the log search shows local times).
struct LocalTimestamp {
  std::chrono::system_clock::time_point time;
  std::chrono::minutes utcOffset{0};
  bool operator==(const LocalTimestamp&) const = default;
  static LocalTimestamp now();
};

// "2024-03-01T13:05:09+0100"; parsing fails with std::invalid_argument.
std::string formatEventTimestamp(const LocalTimestamp& timestamp);
LocalTimestamp parseEventTimestamp(const std::string& text);

// One log-search event: the record, its JSON form (always all 33 keys, in order) and its upload
// payload.
struct LogSearchEventDto {
  std::optional<std::string> appVersion;
  std::optional<std::string> osVersion;
  std::optional<bool> debugMode;
  std::optional<std::string> eventId;
  std::optional<LocalTimestamp> eventTimestamp;
  std::optional<std::string> model;
  std::optional<std::string> brand;
  std::optional<std::string> device;
  std::optional<std::string> sdkVersion;
  std::optional<std::string> installationSource;
  std::optional<std::string> manufacturer;
  std::optional<bool> success;
  std::optional<LogSearchErrorId> errorId;
  std::optional<std::chrono::milliseconds> eventDuration;
  std::optional<std::string> serialNumber;
  std::optional<std::string> deviceHeaderVersion;
  std::optional<std::string> deviceDataVersion;
  std::optional<std::string> deviceFirmware;
  std::optional<std::string> deviceType;
  std::optional<QvTunnelState> qvTunnelState;
  std::optional<std::int64_t> nfcProtocolVersion;
  std::optional<NfcType> nfcType;
  std::optional<DeviceProfileSource> deviceProfileSource;
  std::optional<std::string> exceptionClass;
  std::optional<std::string> exceptionMessage;
  std::optional<std::string> rootExceptionClassName;
  std::optional<std::string> rootExceptionMessage;
  std::optional<std::string> rootExceptionStackTrace;
  std::optional<std::string> correlationId;
  std::optional<std::string> context;
  std::optional<std::int64_t> httpStatus;
  std::optional<std::string> logMessage;

  bool operator==(const LogSearchEventDto&) const = default;

  nlohmann::ordered_json toJson() const;
  // The event time ("now" when it has none), a tab, and the JSON text.
  std::string toPayload() const;
  // Fails for text that is not such an object and for an unknown NFC type.
  static LogSearchEventDto fromJson(const nlohmann::json& json);
};

}  // namespace halvex
