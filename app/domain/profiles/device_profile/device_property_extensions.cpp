/*
 * Converts data point values in two directions: into the bytes a device stores and into the form
 * the cloud takes. Both choose the conversion by the property's type, but they fail differently.
 * Serializing throws when a value has the wrong kind or does not fit, so that nothing altered is
 * written, while the cloud conversion logs at debug level and returns nothing.
 */
#include "domain/profiles/device_profile/device_property_extensions.h"

#include <bit>
#include <cmath>
#include <limits>

#include "domain/device/device_property_serialization_exception.h"
#include "shared/exceptions/state_error.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

// Returns a reference into the caller's value, which must outlive its use. A wrong kind raises
// ArgumentError, which keeps a caller's mistake apart from a value that is merely too large.
template <typename Kind>
const Kind& expectKind(const DeviceProperty& property, const DevicePropertyValue& value) {
  if (const auto* v = std::get_if<Kind>(&value)) return *v;
  throw ArgumentError("Data point " + property.name + " of " + toString(property.type) + " cannot take a " +
                      kindName(value));
}

// Writes the highest byte first: 0x0102 in two bytes gives 01 02. Bits above the requested length
// are dropped, so callers check the range beforehand.
void appendBigEndian(std::vector<uint8_t>& out, uint64_t bits, int64_t bytes) {
  for (int64_t i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

std::vector<uint8_t> integerBytes(const DeviceProperty& property, double value) {
  const int64_t n = property.numberOfBytes;
  if (n != 1 && n != 2 && n != 4 && n != 8) throw DevicePropertySerializationException("Invalid property size");
  // Cuts towards zero before the range test, so 255.9 still fits one unsigned byte as 255, and
  // -0.5 becomes zero.
  const double truncated = std::trunc(value);
  // Refuse what the data point cannot hold instead of writing its low bytes: a cut value would
  // silently put a different setting into the device.
  const int bits = static_cast<int>(8 * n);
  // For one byte this allows -128 up to but not including 128 when signed, and 0 up to but not
  // including 256 when unsigned. The upper limit is exclusive because a double holds 2^64 exactly
  // but not 2^64 - 1.
  const double min = property.isSigned ? -std::ldexp(1.0, bits - 1) : 0.0;
  const double maxExclusive = property.isSigned ? std::ldexp(1.0, bits - 1) : std::ldexp(1.0, bits);
  // The finite test is needed for NaN, which would pass both comparisons.
  if (!std::isfinite(truncated) || truncated < min || truncated >= maxExclusive) {
    throw DevicePropertySerializationException(
        "Value " + toString(DevicePropertyValue(NumberPropertyValue{value})) + " does not fit into the " +
        std::to_string(n) + (property.isSigned ? " signed" : " unsigned") + " bytes of data point " + property.name);
  }
  // A negative double has no defined conversion to an unsigned type, so it goes through int64_t
  // first. -1 becomes all one bits, and in two bytes FF FF.
  const uint64_t raw = truncated < 0 ? static_cast<uint64_t>(static_cast<int64_t>(truncated))
                                     : static_cast<uint64_t>(truncated);
  std::vector<uint8_t> out;
  appendBigEndian(out, raw, n);
  return out;
}

std::vector<uint8_t> realBytes(const DeviceProperty& property, double value) {
  std::vector<uint8_t> out;
  if (property.numberOfBytes == 4) {
    // Only finite values can be too large here; infinity and NaN have their own float patterns and
    // are written as such.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
      throw DevicePropertySerializationException("Value " + toString(DevicePropertyValue(NumberPropertyValue{value})) +
                                                 " does not fit into the 4 bytes of data point " + property.name);
    // Narrows to float first because bit_cast needs types of equal size. 1.0 gives 3F 80 00 00.
    appendBigEndian(out, std::bit_cast<uint32_t>(static_cast<float>(value)), 4);
  }
  else if (property.numberOfBytes == 8) appendBigEndian(out, std::bit_cast<uint64_t>(value), 8);
  else throw DevicePropertySerializationException("Invalid property size");
  return out;
}

}  // namespace

namespace DevicePropertySerializeExtension {

std::vector<uint8_t> serialize(const DeviceProperty& property, const DevicePropertyValue& value) {
  switch (property.type) {
    case PropertyType::integer: return integerBytes(property, expectKind<NumberPropertyValue>(property, value).value);
    case PropertyType::real: return realBytes(property, expectKind<NumberPropertyValue>(property, value).value);
    case PropertyType::string: {
      const auto& text = expectKind<StringPropertyValue>(property, value).value;
      auto bytes = property.stringPropertyEncoderDecoder->encode(text, property.numberOfBytes, true);
      if (!bytes) throw DevicePropertySerializationException("Unable to serialize string value \"" + text + "\"");
      return *bytes;
    }
    case PropertyType::serial:
      return SerialNumberSerializer::serialize(expectKind<SerialNumberPropertyValue>(property, value).value);
  }
  throw DevicePropertySerializationException("Unsupported property type");
}

}  // namespace DevicePropertySerializeExtension

namespace DevicePropertyCloudExtension {

std::optional<CloudValue> transformToCloudValue(const DeviceProperty& property, const DevicePropertyValue& value) {
  const auto* number = std::get_if<NumberPropertyValue>(&value);
  const auto* text = std::get_if<StringPropertyValue>(&value);
  const auto* serial = std::get_if<SerialNumberPropertyValue>(&value);
  const auto upload = property.cloudUploadType;
  if (upload) {
    switch (property.type) {
      case PropertyType::integer:
        // The limit lies just below 2^63, so the casts to int64_t further down stay defined.
        // Leaving the switch leads to the shared log line and the empty result.
        if (!number || !std::isfinite(number->value) || std::fabs(number->value) >= 9.2e18) break;
        // Scales first and then adds the offset: a raw 215 with scaling 0.1 and offset 5 gives
        // 26.5. The other upload types take the raw number.
        if (*upload == BaseType::real) return number->value * property.scaling.value_or(1.0) + property.offset.value_or(0.0);
        if (*upload == BaseType::bool_) return number->value > 0;
        if (*upload == BaseType::int_) return static_cast<int64_t>(std::trunc(number->value));
        if (*upload == BaseType::text) return std::to_string(static_cast<int64_t>(std::trunc(number->value)));
        break;
      case PropertyType::real:
        // Real values go up as they are, without scaling or offset.
        if (number && *upload == BaseType::real) return number->value;
        break;
      case PropertyType::string:
        if (text && *upload == BaseType::text) return text->value;
        break;
      case PropertyType::serial:
        if (serial && *upload == BaseType::text) return serial->value.representation();
        break;
    }
  }
  const auto logger = logging::LoggerFactoryInstance::getLoggerByName("DeviceProperty");
  logger->debug("Could not transform to cloud value");
  return std::nullopt;
}

// Judges by the declared types alone. An integer property passes here, yet transformToCloudValue
// can still return nothing for a single value such as NaN.
bool canTransform(const DeviceProperty& property) {
  if (!property.cloudUploadType) return false;
  switch (property.type) {
    case PropertyType::integer: return true;
    case PropertyType::real: return *property.cloudUploadType == BaseType::real;
    case PropertyType::string:
    case PropertyType::serial: return *property.cloudUploadType == BaseType::text;
  }
  return false;
}

}  // namespace DevicePropertyCloudExtension

}  // namespace halvex
