// Reads arbitrary EEPROM images of the NFC device profile as the tag reader does, then writes the
// values read back into the image and reads again: the values must come back unchanged and a
// second write-back must change no byte. A value that reads but cannot be written back is a fault.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <climits>
#include <stdexcept>

#include "../common/fuzz_profiles.h"
#include "device_communication/device/exceptions/device_communication_exception.h"
#include "device_communication/device/image/eeprom_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace halvex;
  static const std::vector<DeviceProperty> properties = [] {
    std::vector<DeviceProperty> kept;
    for (const auto& property : fuzz::deliveredProfile("PROFILE_DDV_02_000105").properties())
      if (property.eepromOffset) kept.push_back(property);
    return kept;
  }();
  // The tag's blocks as the profile places them: each from its first data point to the end of its
  // last, cut from the input in turn.
  static const std::vector<std::pair<int64_t, int64_t>> layout = [] {
    std::vector<std::pair<int64_t, int64_t>> blocks;
    for (const auto& property : properties) {
      const auto index = static_cast<size_t>(property.dataBlockIndex);
      if (blocks.size() <= index) blocks.resize(index + 1, {INT64_MAX, 0});
      blocks[index].first = std::min(blocks[index].first, *property.eepromOffset);
      blocks[index].second = std::max(blocks[index].second, *property.eepromOffset + property.numberOfBytes);
    }
    return blocks;
  }();
  std::vector<DataBlock> blocks;
  size_t used = 0;
  for (const auto& [start, end] : layout) {
    const size_t length = std::min(static_cast<size_t>(end - start), size - used);
    blocks.emplace_back(std::vector<uint8_t>(data + used, data + used + length), start);
    used += length;
  }
  const EEPROMData image(std::move(blocks));
  PropertyToValueMap values;
  try {
    values = DeviceConfigurationEepromParser::parse(image, properties);
  } catch (const DeviceCommunicationException&) {
    return 0;  // an unreadable value is refused, as it must be
  } catch (const std::out_of_range&) {
    return 0;  // an image too short for the profile
  }
  const EEPROMData written = DeviceConfigurationEepromParser::copyWith(image, values);
  const auto reread = DeviceConfigurationEepromParser::parse(written, properties);
  for (const auto& property : properties)
    if (!fuzz::sameValue(*values.get(property), *reread.get(property))) __builtin_trap();
  const EEPROMData again = DeviceConfigurationEepromParser::copyWith(written, reread);
  for (size_t i = 0; i < written.blocks().size(); ++i)
    if (again.blocks()[i].bytes() != written.blocks()[i].bytes()) __builtin_trap();
  return 0;
}
