// The NFC reader of the demo set-up (scripts/run): loaded into the program when
// HALVEX_SIMULATED_NFC_READER is set, it answers the reader channel as a reader holding the tag of
// a powerless device of a delivered profile in its field.
#include <memory>

#include "device_communication/device/image/eeprom_data.h"
#include "nfc_simulator/simulated_nfc_reader.h"
#include "qvbus_simulator/profile_device.h"
#include "shared/assets/delivered_assets.h"

namespace {

using namespace halvex;

constexpr const char* kProfile = "PROFILE_DDV_04_0A01FF";

// 0 when the reader answers; 1 when the demo tag's profile is not delivered.
int start(engine::Engine& engine) {
  const auto folder = files::deliveredAssetFile("profiles/device_profiles").string();
  auto profile = simulation::loadProfileFile(folder, kProfile);
  if (!profile) return 1;
  const std::map<std::string, DevicePropertyValue> values{
      {"DeviceQvSerialNumber", SerialNumberPropertyValue{SerialNumber(1, 22, 33, 4, 5678, 0, 90, 12)}},
      {"DeviceType", StringPropertyValue{"Demo NFC actuator"}},
      {"SetPoint", NumberPropertyValue{4250}},
      {"DeviceName", StringPropertyValue{"Demo room"}}};
  PropertyToValueMap image;
  for (const auto& [name, value] : values)
    if (auto property = profile->getDevicePropertyByName(name)) image.set(*property, value);
  const EEPROMData empty(std::vector<uint8_t>(52, 0), 0);
  auto tag = std::make_shared<nfcsim::NxpTag>("04D3E40A5B6C7D");
  tag->writeImage({4, 0x0A01FF, DeviceConfigurationEepromParser::copyWith(empty, image).dataOfFirstBlock()});
  // The reader answers as long as the program runs.
  static auto* reader = new nfcsim::SimulatedNfcReader(engine);
  reader->present(tag);
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int HalvexStartSimulatedNfcReader(halvex::engine::Engine* engine) {
  return engine == nullptr ? 1 : start(*engine);
}
