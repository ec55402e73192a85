// The NFC reader of the demo set-up (scripts/run): loaded into the program when
// HALVEX_SIMULATED_NFC_READER is set, it answers the reader channel as a reader holding the tag of
// a device of a delivered profile in its field:
//   powerless    a damper actuator without supply (the tag's image only; any other value too)
//   powered      the same actuator powered: its bus device answers behind the tag's tunnel
//   powered-vav  a powered VAV controller whose profile offers switching its NFC interface off;
//                once switched off, its tag answers no poll of the reader any more
#include <cstdlib>
#include <cstring>
#include <memory>

#include "device_communication/device/image/eeprom_data.h"
#include "nfc_simulator/nfc_silence.h"
#include "nfc_simulator/simulated_nfc_reader.h"
#include "qvbus_simulator/profile_device.h"
#include "shared/assets/delivered_assets.h"

namespace {

using namespace halvex;

struct DemoTag {
  const char* profile;
  uint8_t headerVersion;
  uint32_t dataVersion;
  const char* tagId;
  bool powered;
  // The profile's type field holds 16 bytes; a longer text would be cut on the tag.
  std::string type;
  std::map<std::string, DevicePropertyValue> values;  // on the tag's image and the bus device alike
};

const SerialNumber kSerial(1, 22, 33, 4, 5678, 0, 90, 12);

DemoTag demoTag(const std::string& kind) {
  if (kind == "powered-vav")
    return {"PROFILE_DDV_02_000105", 2, 0x000105, "04D3E40A5B6C7E", true, "NFC VAV",
            {{"VolumeFlowMax", NumberPropertyValue{1200}}, {"VolumeFlowMin", NumberPropertyValue{300}},
             {"DeviceLabel", StringPropertyValue{"Demo room"}}, {"NfcDevicePoweredState", NumberPropertyValue{1}},
             {"NfcSilence", NumberPropertyValue{0}}}};
  const bool powered = kind == "powered";
  return {"PROFILE_DDV_04_0A01FF", 4, 0x0A01FF, "04D3E40A5B6C7D", powered, powered ? "Powered damper" : "Demo NFC damper",
          {{"SetPoint", NumberPropertyValue{4250}}, {"DeviceName", StringPropertyValue{"Demo room"}}}};
}

// The demo's bus device behind a powered tag and its state, as long as the program runs.
qvbus::Simulator* gBus = nullptr;
std::shared_ptr<simulation::ProfileDeviceState> gDevice;
std::shared_ptr<nfcsim::SimulatedTag> gTag;
std::optional<DeviceProfile> gProfile;

// 0 when the reader answers; 1 when the demo tag's profile is not delivered.
int start(engine::Engine& engine, const std::string& kind) {
  const auto folder = files::deliveredAssetFile("profiles/device_profiles").string();
  const DemoTag demo = demoTag(kind);
  gProfile = simulation::loadProfileFile(folder, demo.profile);
  if (!gProfile) return 1;
  auto values = demo.values;
  values.emplace("DeviceQvSerialNumber", SerialNumberPropertyValue{kSerial});
  values.emplace("DeviceType", StringPropertyValue{demo.type});
  PropertyToValueMap image;
  for (const auto& [name, value] : values)
    if (auto property = gProfile->getDevicePropertyByName(name); property && property->eepromOffset && property->dataBlockIndex == 0)
      image.set(*property, value);
  const EEPROMData empty(std::vector<uint8_t>(52, 0), 0);
  auto tag = std::make_shared<nfcsim::NxpTag>(demo.tagId);
  tag->writeImage({demo.headerVersion, demo.dataVersion, DeviceConfigurationEepromParser::copyWith(empty, image).dataOfFirstBlock()});
  if (demo.powered) {
    // The device's microcontroller: a bus device of the same profile.
    gBus = new qvbus::Simulator();
    gDevice = simulation::installProfileDevice(*gBus, 0x01, *gProfile, {kSerial, demo.type, values});
    tag->device = std::make_shared<nfcsim::TunnelDevice>(nfcsim::busTargetOf(*gBus));
    tag->device->nfcSilencingCommand = nfcsim::nfcSilencingCommandOf(*gProfile);
  }
  gTag = tag;
  // The reader answers as long as the program runs.
  static auto* reader = new nfcsim::SimulatedNfcReader(engine);
  reader->present(tag);
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int HalvexStartSimulatedNfcReader(halvex::engine::Engine* engine) {
  const char* kind = std::getenv("HALVEX_SIMULATED_NFC_READER");
  return engine == nullptr ? 1 : start(*engine, kind ? kind : "");
}

// For the drive, which checks what the demo device holds: 1 while the tag answers the reader, 0
// once its device has switched NFC off, -1 without a tag.
extern "C" __attribute__((visibility("default"))) int HalvexSimulatedNfcTagAnswers() {
  return gTag ? (gTag->silenced() ? 0 : 1) : -1;
}

// The number the powered demo device holds in a data point read by a command of its own, or -1.
extern "C" __attribute__((visibility("default"))) long long HalvexSimulatedNfcDeviceNumber(const char* name) {
  if (!gBus || !gDevice || !gProfile || !name) return -1;
  const auto property = gProfile->getDevicePropertyByName(name);
  if (!property || !property->readOperation) return -1;
  long long number = -1;
  gBus->withDeviceOf(gDevice->identity, [&](qvbus::Device&) {
    auto data = gDevice->commandData.find(property->readOperation->opCode);
    if (data == gDevice->commandData.end()) return;
    number = 0;
    for (uint8_t byte : data->second) number = (number << 8) | byte;
  });
  return number;
}
