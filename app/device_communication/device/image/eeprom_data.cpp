/*
 * Converts between EEPROM images and typed data point values, and keeps the last image for the
 * process. Parsing and writing find a data point the same way: blockFor picks its block by index,
 * then rangeStart turns its EEPROM address into a position in that block. Parsing hands those
 * bytes to the deserializer, which chooses the decoding by property type. Images share immutable
 * blocks, so copyWith builds new ones and its result never compares equal to its source.
 * CacheManager holds a single image, with a tag id only if it was stored for a tag.
 */
#include "device_communication/device/image/eeprom_data.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "device_communication/device/exceptions/device_communication_exception.h"
#include "domain/device/device_property_serialization_exception.h"
#include "domain/profiles/device_profile/device_property_extensions.h"
#include "shared/exceptions/state_error.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

// Has to run before rangeStart, which dereferences the address without testing it. The reference
// returned points into the given list, so the image must outlive its use.
const DataBlock& blockFor(const std::vector<DataBlock>& blocks, const DeviceProperty& property) {
  if (!property.eepromOffset) throw ArgumentError("DeviceProperty " + property.name + " has no address");
  if (property.dataBlockIndex < 0 || static_cast<size_t>(property.dataBlockIndex) >= blocks.size())
    throw std::out_of_range("DeviceProperty " + property.name + " refers to missing data block " +
                            std::to_string(property.dataBlockIndex));
  return blocks[static_cast<size_t>(property.dataBlockIndex)];
}

// Start of the data point's range inside its block; throws when the range leaves the block.
size_t rangeStart(const DataBlock& block, const DeviceProperty& property) {
  int64_t start = 0;
  // An address of 272 in a block that begins at 256 gives start 16, and 4 bytes then need a block
  // of at least 20. A negative start means that the data point lies before the block. The overflow
  // check comes first because extreme addresses could not be subtracted in 64 bits.
  if (__builtin_sub_overflow(*property.eepromOffset, block.dataOffset, &start) || start < 0 || property.numberOfBytes < 0 ||
      static_cast<uint64_t>(start) + static_cast<uint64_t>(property.numberOfBytes) > block.bytes().size())
    throw std::out_of_range("DeviceProperty " + property.name + " lies outside its data block");
  return static_cast<size_t>(start);
}

// Holds at most 8 bytes; with more, the leading ones would be shifted out. Both callers limit the
// length before they call.
uint64_t readUnsignedBigEndian(const std::vector<uint8_t>& bytes) {
  uint64_t v = 0;
  for (uint8_t b : bytes) v = (v << 8) | b;
  return v;
}

DevicePropertyValue integerValue(const std::vector<uint8_t>& bytes, const DeviceProperty& property) {
  if (static_cast<size_t>(property.numberOfBytes) != bytes.size() || bytes.size() > 8)
    throw GeneralDeviceCommunicationException(property.name + " property length " + std::to_string(property.numberOfBytes) +
                                              " differs data length " + std::to_string(bytes.size()));
  const uint64_t raw = readUnsignedBigEndian(bytes);
  const unsigned bits = static_cast<unsigned>(8 * bytes.size());
  // A set top bit marks a negative two's complement number: the bytes 0xFF 0xFE read as 65534, and
  // 65534 - 65536 gives -2. Eight bytes are cast directly, since a shift by 64 is undefined, and
  // the test for bits > 0 keeps empty input from shifting by a wrapped count.
  if (property.isSigned && bits > 0 && ((raw >> (bits - 1)) & 1)) {
    const int64_t value = bits == 64 ? static_cast<int64_t>(raw) : static_cast<int64_t>(raw) - (int64_t{1} << bits);
    return NumberPropertyValue{static_cast<double>(value)};
  }
  return NumberPropertyValue{static_cast<double>(raw)};
}

// The IEEE-754 number the device holds, in the width the value was written with.
DevicePropertyValue realValue(const std::vector<uint8_t>& bytes, const DeviceProperty& property) {
  // The bytes are reinterpreted, not converted: 0x3F 0x80 0x00 0x00 becomes 1.0.
  if (bytes.size() == 4) return NumberPropertyValue{std::bit_cast<float>(static_cast<uint32_t>(readUnsignedBigEndian(bytes)))};
  if (bytes.size() == 8) return NumberPropertyValue{std::bit_cast<double>(readUnsignedBigEndian(bytes))};
  throw GeneralDeviceCommunicationException("Real property " + property.name + " has " + std::to_string(bytes.size()) +
                                            " bytes; only 4 or 8 can be read");
}

}  // namespace

// The block list is held through a shared pointer to const, so copies of an image share it and
// compare equal.
EEPROMData::EEPROMData(std::vector<uint8_t> bytes, int64_t dataOffset)
    : blocks_(std::make_shared<const std::vector<DataBlock>>(std::vector<DataBlock>{DataBlock(std::move(bytes), dataOffset)})) {}

EEPROMData::EEPROMData(std::vector<DataBlock> blocks)
    : blocks_(std::make_shared<const std::vector<DataBlock>>(std::move(blocks))) {}

const std::vector<uint8_t>& EEPROMData::dataOfFirstBlock() const {
  if (blocks_->size() > 1)
    logging::LoggerFactoryInstance::getLoggerByName("EEPROMData")
        ->info("Accessing only first block of {Count} EEPROM blocks", {std::to_string(blocks_->size())});
  // Front of an empty list is undefined, so an image without blocks throws instead.
  if (blocks_->empty()) throw StateError("EEPROM image without blocks");
  return blocks_->front().bytes();
}

namespace DevicePropertyValueSerializer {

DevicePropertyValue deserialize(const std::vector<uint8_t>& bytes, const DeviceProperty& property) {
  switch (property.type) {
    case PropertyType::serial: {
      auto serial = SerialNumberSerializer::deserialize(bytes);
      if (!serial) throw GeneralDeviceCommunicationException("Serial number of " + property.name + " could not be read");
      return SerialNumberPropertyValue{*serial};
    }
    case PropertyType::integer: return integerValue(bytes, property);
    case PropertyType::string: {
      // Decoding can fail in two ways, by an empty result or by an exception. The catch leaves the
      // text empty, so both end in the same GeneralDeviceCommunicationException.
      std::optional<std::string> text;
      try {
        text = property.stringPropertyEncoderDecoder->decode(bytes);
      } catch (const DevicePropertySerializationException&) {  // malformed UTF-8 from the device
      }
      if (!text) throw GeneralDeviceCommunicationException("Text of " + property.name + " could not be decoded");
      return StringPropertyValue{*text};
    }
    case PropertyType::real: return realValue(bytes, property);
  }
  // Reached only when the type holds a value that none of the cases handles.
  throw ArgumentError("Unsupported property type of " + property.name);
}

}  // namespace DevicePropertyValueSerializer

namespace DeviceConfigurationEepromParser {

// The first data point that cannot be located or decoded throws, so the caller gets values for the
// whole request or none.
PropertyToValueMap parse(const EEPROMData& image, const std::vector<DeviceProperty>& properties) {
  PropertyToValueMap values;
  for (const auto& property : properties) {
    const auto& block = blockFor(image.blocks(), property);
    const size_t start = rangeStart(block, property);
    const auto begin = block.bytes().begin() + static_cast<std::ptrdiff_t>(start);
    // The copy has exactly numberOfBytes bytes, which is the length integerValue insists on.
    std::vector<uint8_t> bytes(begin, begin + property.numberOfBytes);
    values.set(property, DevicePropertyValueSerializer::deserialize(bytes, property));
  }
  return values;
}

EEPROMData copyWith(const EEPROMData& image, const PropertyToValueMap& values) {
  std::vector<std::vector<uint8_t>> copies;
  // Blocks are copied in order, so an index valid for the image is valid for the copies too.
  // Ranges can therefore be checked against the original blocks while the new bytes go into the
  // copies.
  for (const auto& block : image.blocks()) copies.push_back(block.bytes());
  for (const auto& [property, value] : values) {
    const auto& block = blockFor(image.blocks(), property);
    const size_t start = rangeStart(block, property);
    const auto bytes = DevicePropertySerializeExtension::serialize(property, value);
    // copy_n takes exactly numberOfBytes and would read past the end of a shorter value.
    if (bytes.size() < static_cast<size_t>(property.numberOfBytes))
      throw std::out_of_range("Value of " + property.name + " is shorter than its EEPROM range");
    std::copy_n(bytes.begin(), property.numberOfBytes, copies[static_cast<size_t>(property.dataBlockIndex)].begin() + static_cast<std::ptrdiff_t>(start));
  }
  std::vector<DataBlock> blocks;
  // The block addresses are carried over, so the same data points resolve to the same positions in
  // the new image.
  for (size_t i = 0; i < copies.size(); ++i) blocks.emplace_back(std::move(copies[i]), image.blocks()[i].dataOffset);
  return EEPROMData(std::move(blocks));
}

}  // namespace DeviceConfigurationEepromParser

CacheManager& CacheManager::instance() {
  static CacheManager manager;
  return manager;
}

void CacheManager::storeObject(EEPROMData image) {
  eepromData_ = std::move(image);
  // Without the reset, this image would be handed out for the tag stored before it.
  tagId_.reset();
}

void CacheManager::storeObjectFor(const std::string& tagId, EEPROMData image) {
  eepromData_ = std::move(image);
  tagId_ = tagId;
}

std::optional<EEPROMData> CacheManager::retrieveObjectFor(const std::string& tagId) const {
  // An unset tag id is unequal to any string, so an image stored without a tag is not found here.
  if (tagId_ != tagId) return std::nullopt;
  return eepromData_;
}

// Answers the image stored last, whether or not it belongs to a tag.
std::optional<EEPROMData> CacheManager::retrieveObject() const { return eepromData_; }

}  // namespace halvex
