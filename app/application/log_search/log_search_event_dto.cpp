/*
 * Converts a log-search event to JSON and back, and builds the text line that is uploaded. Writing
 * goes from toPayload through toJson, where an empty field becomes an explicit null; reading goes
 * through fromJson, where a null or missing key becomes an empty field again. Both directions
 * share the timestamp functions, which keep the UTC offset beside the moment so that the local
 * time can be rebuilt. A key added to one direction has to be added to the other, or its value is
 * lost on the way back.
 */
#include "application/log_search/log_search_event_dto.h"

#include "domain/device/firmware_version.h"

#include <cstdio>
#include <ctime>
#include <regex>
#include <stdexcept>

namespace halvex {
namespace {

// Both branches are wrapped in ordered_json because the conditional operator needs one common
// type; an empty optional gives null, so the key stays in the object.
template <typename T>
nlohmann::ordered_json orNull(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

const char* nfcTypeWire(NfcType type) {
  switch (type) {
    case NfcType::ams: return "AMS";
    case NfcType::panasonic: return "PANASONIC";
    case NfcType::nxp: return "NXP";
  }
  return "NXP";
}

// A missing key and a null both give an empty optional, while a value of another type throws and
// names the key. The integer and boolean readers below follow the same rule.
std::optional<std::string> text(const nlohmann::json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw std::invalid_argument(std::string("Not a text: ") + key);
  return it->get<std::string>();
}

std::optional<std::int64_t> integer(const nlohmann::json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  // A number written with a fraction is accepted and cut toward zero, so 12.9 is read as 12.
  if (it->is_number_float()) return static_cast<std::int64_t>(it->get<double>());
  throw std::invalid_argument(std::string("Not a number: ") + key);
}

std::optional<bool> boolean(const nlohmann::json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  if (!it->is_boolean()) throw std::invalid_argument(std::string("Not a boolean: ") + key);
  return it->get<bool>();
}

}  // namespace

// Takes the offset from the local time zone as it applies at this very moment, daylight saving
// included. tm_gmtoff counts seconds east of UTC, so 3600 becomes 60 minutes.
LocalTimestamp LocalTimestamp::now() {
  const auto time = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  return {time, std::chrono::minutes(local.tm_gmtoff / 60)};
}

std::string formatEventTimestamp(const LocalTimestamp& timestamp) {
  using namespace std::chrono;
  // Adding the offset before splitting into day and clock time gives the local date too: 23:30 UTC
  // at +60 minutes is 00:30 on the next day. Fractions of a second are dropped here.
  const auto local = floor<seconds>(timestamp.time) + timestamp.utcOffset;
  const auto day = floor<days>(local);
  const year_month_day ymd(day);
  const hh_mm_ss<seconds> clock(local - day);
  const auto offset = timestamp.utcOffset.count();
  // The sign is printed separately, so the digits need the absolute value: -90 minutes gives
  // magnitude 90 and prints as "-0130".
  const auto magnitude = offset < 0 ? -offset : offset;
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02lld:%02lld:%02lld%c%02lld%02lld", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long long>(clock.hours().count()), static_cast<long long>(clock.minutes().count()),
                static_cast<long long>(clock.seconds().count()), offset < 0 ? '-' : '+',
                static_cast<long long>(magnitude / 60), static_cast<long long>(magnitude % 60));
  return buffer;
}

LocalTimestamp parseEventTimestamp(const std::string& text) {
  using namespace std::chrono;
  // Groups 1 to 6 are date and time, 7 is "Z", 8 to 10 are sign, hours and minutes of the offset.
  // A fraction of a second is accepted but not captured, and the colon in the offset is optional.
  static const std::regex form(R"((\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.\d+)?(?:(Z)|([+-])(\d{2}):?(\d{2}))?)");
  std::smatch m;
  if (!std::regex_match(text, m, form)) throw std::invalid_argument("Not an event time: " + text);
  const year_month_day ymd{year(std::stoi(m[1])), month(static_cast<unsigned>(std::stoi(m[2]))),
                           day(static_cast<unsigned>(std::stoi(m[3])))};
  // The pattern checks digits only; this refuses dates that do not exist, such as 2024-02-30.
  if (!ymd.ok()) throw std::invalid_argument("Not an event time: " + text);
  // Stays zero for "Z" and for a text without any zone, which is therefore read as UTC.
  minutes offset{0};
  // The sign applies to hours and minutes together, so "-0130" becomes -90 minutes.
  if (m[8].matched) offset = (hours(std::stoi(m[9])) + minutes(std::stoi(m[10]))) * (m[8] == "-" ? -1 : 1);
  const auto local = sys_days(ymd) + hours(std::stoi(m[4])) + minutes(std::stoi(m[5])) + seconds(std::stoi(m[6]));
  // The text holds local time, so the offset is subtracted to get the moment: 13:05:09+0100 is
  // stored as 12:05:09 UTC with an offset of 60 minutes.
  return {local - offset, offset};
}

nlohmann::ordered_json LogSearchEventDto::toJson() const {
  // An ordered_json keeps keys in the order they are first assigned, so the order of the lines
  // below is the order in the output.
  nlohmann::ordered_json json;
  json["appVersion"] = orNull(appVersion);
  json["osVersion"] = orNull(osVersion);
  json["debugMode"] = orNull(debugMode);
  json["eventId"] = orNull(eventId);
  json["eventTimestamp"] = eventTimestamp ? nlohmann::ordered_json(formatEventTimestamp(*eventTimestamp)) : nullptr;
  // The record has no field for this key; it is written as null to keep its place, and fromJson
  // does not read it.
  json["bluetoothConverterAddress"] = nullptr;
  json["model"] = orNull(model);
  json["brand"] = orNull(brand);
  json["device"] = orNull(device);
  json["sdkVersion"] = orNull(sdkVersion);
  json["installationSource"] = orNull(installationSource);
  json["manufacturer"] = orNull(manufacturer);
  json["success"] = orNull(success);
  json["errorId"] = errorId ? nlohmann::ordered_json(wireValue(*errorId)) : nullptr;
  json["eventDuration"] = eventDuration ? nlohmann::ordered_json(eventDuration->count()) : nullptr;
  json["serialNumber"] = orNull(serialNumber);
  json["deviceHeaderVersion"] = orNull(deviceHeaderVersion);
  json["deviceDataVersion"] = orNull(deviceDataVersion);
  json["deviceFirmware"] = orNull(deviceFirmware);
  json["deviceType"] = orNull(deviceType);
  json["qvTunnelState"] = qvTunnelState ? nlohmann::ordered_json(wireValue(*qvTunnelState)) : nullptr;
  json["nfcProtocolVersion"] = orNull(nfcProtocolVersion);
  json["nfcType"] = nfcType ? nlohmann::ordered_json(nfcTypeWire(*nfcType)) : nullptr;
  json["deviceProfileSource"] =
      deviceProfileSource
          ? nlohmann::ordered_json(*deviceProfileSource == DeviceProfileSource::builtIn ? "BUILT_IN" : "EXTERNAL_STORAGE")
          : nullptr;
  json["exceptionClass"] = orNull(exceptionClass);
  json["exceptionMessage"] = orNull(exceptionMessage);
  json["rootExceptionClassName"] = orNull(rootExceptionClassName);
  json["rootExceptionMessage"] = orNull(rootExceptionMessage);
  json["rootExceptionStackTrace"] = orNull(rootExceptionStackTrace);
  json["correlationId"] = orNull(correlationId);
  json["context"] = orNull(context);
  json["httpStatus"] = orNull(httpStatus);
  json["logMessage"] = orNull(logMessage);
  return json;
}

std::string LogSearchEventDto::toPayload() const {
  // The current time stands in only before the tab; the JSON after it still says null for a
  // missing event time. Tabs inside JSON strings are escaped by dump, so the first tab is the
  // separator.
  return formatEventTimestamp(eventTimestamp.value_or(LocalTimestamp::now())) + "\t" + toJson().dump();
}

LogSearchEventDto LogSearchEventDto::fromJson(const nlohmann::json& json) {
  // Without this check an array or a plain value would pass as an event with all fields empty,
  // because find reports no key on anything but an object.
  if (!json.is_object()) throw std::invalid_argument("A log-search event is a JSON object");
  LogSearchEventDto e;
  e.appVersion = text(json, "appVersion");
  e.osVersion = text(json, "osVersion");
  e.debugMode = boolean(json, "debugMode");
  e.eventId = text(json, "eventId");
  if (auto t = text(json, "eventTimestamp")) e.eventTimestamp = parseEventTimestamp(*t);
  e.model = text(json, "model");
  e.brand = text(json, "brand");
  e.device = text(json, "device");
  e.sdkVersion = text(json, "sdkVersion");
  e.installationSource = text(json, "installationSource");
  e.manufacturer = text(json, "manufacturer");
  e.success = boolean(json, "success");
  if (auto id = text(json, "errorId")) e.errorId = logSearchErrorIdWithName(*id);
  if (auto ms = integer(json, "eventDuration")) e.eventDuration = std::chrono::milliseconds(*ms);
  e.serialNumber = text(json, "serialNumber");
  e.deviceHeaderVersion = text(json, "deviceHeaderVersion");
  e.deviceDataVersion = text(json, "deviceDataVersion");
  // A firmware text that is not a version is left out.
  if (auto fw = FirmwareVersion::fromString(text(json, "deviceFirmware"))) e.deviceFirmware = fw->toString();
  e.deviceType = text(json, "deviceType");
  if (auto s = text(json, "qvTunnelState")) e.qvTunnelState = qvTunnelStateWithName(*s);
  e.nfcProtocolVersion = integer(json, "nfcProtocolVersion");
  if (auto t = text(json, "nfcType")) {
    if (*t == "AMS") e.nfcType = NfcType::ams;
    else if (*t == "PANASONIC") e.nfcType = NfcType::panasonic;
    else if (*t == "NXP") e.nfcType = NfcType::nxp;
    else throw std::invalid_argument("Not an NFC type: " + *t);
  }
  // Unlike the NFC type above, an unrecognised source does not throw; the field just stays empty.
  if (auto s = text(json, "deviceProfileSource")) {
    if (*s == "BUILT_IN") e.deviceProfileSource = DeviceProfileSource::builtIn;
    else if (*s == "EXTERNAL_STORAGE") e.deviceProfileSource = DeviceProfileSource::externalStorage;
  }
  e.exceptionClass = text(json, "exceptionClass");
  e.exceptionMessage = text(json, "exceptionMessage");
  e.rootExceptionClassName = text(json, "rootExceptionClassName");
  e.rootExceptionMessage = text(json, "rootExceptionMessage");
  e.rootExceptionStackTrace = text(json, "rootExceptionStackTrace");
  e.correlationId = text(json, "correlationId");
  e.context = text(json, "context");
  e.httpStatus = integer(json, "httpStatus");
  e.logMessage = text(json, "logMessage");
  return e;
}

}  // namespace halvex
