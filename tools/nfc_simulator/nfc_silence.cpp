/*
 * Builds the bus command that writes a profile's chip-silence trigger value: the op code first,
 * then the value as the property serializes it.
 */
#include "nfc_simulator/nfc_silence.h"

#include "domain/profiles/device_profile/device_property_extensions.h"

namespace nfcsim {

std::optional<Bytes> nfcSilencingCommandOf(const halvex::DeviceProfile& profile) {
  for (const auto& property : profile.properties()) {
    // Both are needed, so a trigger value without a write operation is passed over and the search
    // goes on.
    if (!property.nfcChipSilenceTriggerValue || !property.writeOperation) continue;
    const auto value = halvex::NumberPropertyValue{static_cast<double>(*property.nfcChipSilenceTriggerValue)};
    Bytes command{static_cast<uint8_t>(property.writeOperation->opCode)};
    const auto bytes = halvex::DevicePropertySerializeExtension::serialize(property, value);
    command.insert(command.end(), bytes.begin(), bytes.end());
    return command;
  }
  return std::nullopt;
}

}  // namespace nfcsim
