#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/profiles/device_profile/device_property.h"
#include "domain/profiles/device_profile/property_to_value_map.h"

namespace halvex {

// One block of a tag's EEPROM image: its bytes and the EEPROM address of the first one.
struct DataBlock {
  std::shared_ptr<const std::vector<uint8_t>> data;
  int64_t dataOffset = 0;

  DataBlock(std::vector<uint8_t> bytes, int64_t offset)
      : data(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))), dataOffset(offset) {}
  const std::vector<uint8_t>& bytes() const { return *data; }
  // Equal when the byte list is the same object and the offsets are equal.
  bool operator==(const DataBlock& other) const { return data == other.data && dataOffset == other.dataOffset; }
};

// The EEPROM image of a device read through its NFC tag.
class EEPROMData {
public:
  explicit EEPROMData(std::vector<uint8_t> bytes, int64_t dataOffset = 0);
  explicit EEPROMData(std::vector<DataBlock> blocks);

  const std::vector<DataBlock>& blocks() const { return *blocks_; }
  // The first block's bytes; logs at info when there are more blocks.
  const std::vector<uint8_t>& dataOfFirstBlock() const;
  // Equal when the block list is the same object.
  bool operator==(const EEPROMData& other) const { return blocks_ == other.blocks_; }

private:
  std::shared_ptr<const std::vector<DataBlock>> blocks_;
};

namespace DevicePropertyValueSerializer {
// The value of one data point from its device bytes. Serial numbers and texts that do not decode,
// and reals of a length that is no IEEE-754 width, throw GeneralDeviceCommunicationException:
// an unreadable value must not pass for a read one.
DevicePropertyValue deserialize(const std::vector<uint8_t>& bytes, const DeviceProperty& property);
}  // namespace DevicePropertyValueSerializer

namespace DeviceConfigurationEepromParser {
// The values of the data points from their EEPROM ranges. ArgumentError "DeviceProperty <name> has
// no address" for a data point without one.
PropertyToValueMap parse(const EEPROMData& image, const std::vector<DeviceProperty>& properties);
// A copy of the image with the values written into their ranges; the given image is unchanged.
EEPROMData copyWith(const EEPROMData& image, const PropertyToValueMap& values);
}  // namespace DeviceConfigurationEepromParser

// The process-wide store of the last EEPROM image (key "eeprom_data").
class CacheManager {
public:
  static CacheManager& instance();
  void storeObject(EEPROMData image);
  std::optional<EEPROMData> retrieveObject() const;
  // The image of one tag: a write must never compare against another tag's image.
  void storeObjectFor(const std::string& tagId, EEPROMData image);
  std::optional<EEPROMData> retrieveObjectFor(const std::string& tagId) const;

private:
  std::optional<EEPROMData> eepromData_;
  std::optional<std::string> tagId_;
};

}  // namespace halvex
