// The NFC reader of the demo set-up (scripts/run): loaded into the program when
// HALVEX_SIMULATED_NFC_READER is set, it answers the reader channel as a reader holding the tag of
// a device of a delivered profile in its field: a powerless device (the tag's image only), or with
// HALVEX_SIMULATED_NFC_READER=powered a powered one, whose bus device answers behind the tag's
// tunnel.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "device_communication/device/image/eeprom_data.h"
#include "nfc_simulator/simulated_nfc_reader.h"
#include "qvbus_simulator/profile_device.h"
#include "shared/assets/delivered_assets.h"

namespace {

using namespace halvex;

constexpr const char* kProfile = "PROFILE_DDV_04_0A01FF";

// 0 when the reader answers; 1 when the demo tag's profile is not delivered.
int start(engine::Engine& engine, bool powered) {
  const auto folder = files::deliveredAssetFile("profiles/device_profiles").string();
  auto profile = simulation::loadProfileFile(folder, kProfile);
  if (!profile) return 1;
  const SerialNumber serial(1, 22, 33, 4, 5678, 0, 90, 12);
  // The profile's type field holds 16 bytes; a longer text would be cut on the tag.
  const std::string type = powered ? "Powered damper" : "Demo NFC damper";
  const std::map<std::string, DevicePropertyValue> values{{"DeviceQvSerialNumber", SerialNumberPropertyValue{serial}},
                                                          {"DeviceType", StringPropertyValue{type}},
                                                          {"SetPoint", NumberPropertyValue{4250}},
                                                          {"DeviceName", StringPropertyValue{"Demo room"}}};
  PropertyToValueMap image;
  for (const auto& [name, value] : values)
    if (auto property = profile->getDevicePropertyByName(name)) image.set(*property, value);
  const EEPROMData empty(std::vector<uint8_t>(52, 0), 0);
  auto tag = std::make_shared<nfcsim::NxpTag>("04D3E40A5B6C7D");
  tag->writeImage({4, 0x0A01FF, DeviceConfigurationEepromParser::copyWith(empty, image).dataOfFirstBlock()});
  if (powered) {
    // The device's microcontroller: a bus device of the same profile, as long as the program runs.
    static auto* bus = new qvbus::Simulator();
    simulation::installProfileDevice(*bus, 0x01, *profile, {serial, type, values});
    tag->device = std::make_shared<nfcsim::TunnelDevice>(nfcsim::busTargetOf(*bus));
  }
  // The reader answers as long as the program runs.
  static auto* reader = new nfcsim::SimulatedNfcReader(engine);
  reader->present(tag);
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int HalvexStartSimulatedNfcReader(halvex::engine::Engine* engine) {
  const char* kind = std::getenv("HALVEX_SIMULATED_NFC_READER");
  return engine == nullptr ? 1 : start(*engine, kind != nullptr && std::strcmp(kind, "powered") == 0);
}
