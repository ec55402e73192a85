/*
 * Converts firmware versions between text, a four-number struct and five bytes. Both ways in,
 * fromString and deserialize, answer bad input with none instead of throwing and admit only values
 * that the other form can hold. toString and serialize check nothing, so they rely on a version
 * within those ranges.
 */
#include "domain/device/firmware_version.h"

#include <cstdio>
#include <regex>

#include "shared/logging/logger_factory_instance.h"

namespace halvex {

std::optional<FirmwareVersion> FirmwareVersion::fromString(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  // The build number takes five digits from 10000 on (two bytes hold up to 65535); numbers stand
  // alone, so no digit may touch either end.
  static const std::regex pattern("(^|[^0-9])([0-9]{1,3}) V([0-9]{2}).([0-9]{2})-([0-9]{4,5})(?![0-9])");
  const std::string s(*text);
  std::smatch m;
  if (!std::regex_search(s, m, pattern)) return std::nullopt;
  FirmwareVersion version{std::stoi(m[2].str()), std::stoi(m[3].str()), std::stoi(m[4].str()), std::stoi(m[5].str())};
  // Only x and cccc can exceed their bytes, as in "300 V01.02-0001" or "1 V01.02-70000"; the
  // two-digit groups end at 99.
  if (version.x > 0xFF || version.cccc > 0xFFFF) return std::nullopt;  // more than the bytes hold
  return version;
}

std::string FirmwareVersion::toString() const {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%d V%02d.%02d-%04d", x, aa, bb, cccc);
  return buffer;
}

namespace FirmwareVersionSerializer {

std::vector<uint8_t> serialize(const FirmwareVersion& v) {
  return {static_cast<uint8_t>(v.x), static_cast<uint8_t>(v.aa), static_cast<uint8_t>(v.bb),
          static_cast<uint8_t>(v.cccc >> 8), static_cast<uint8_t>(v.cccc)};
}

std::optional<FirmwareVersion> deserialize(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != 5) {
    const auto logger = logging::LoggerFactoryInstance::getLoggerByName("FirmwareVersionSerializer");
    logger->error("Failed to deserialize firmware version. Data length {Length} does not match required data length {Required}",
                  {std::to_string(bytes.size()), "5"});
    return std::nullopt;
  }
  // A value of 100 or more would print as three digits, which fromString does not match.
  if (bytes[1] >= 100 || bytes[2] >= 100) return std::nullopt;
  // High byte first: 0x30 and 0x39 give 48 * 256 + 57 = 12345.
  return FirmwareVersion{bytes[0], bytes[1], bytes[2], bytes[3] * 256 + bytes[4]};
}

}  // namespace FirmwareVersionSerializer

}  // namespace halvex
