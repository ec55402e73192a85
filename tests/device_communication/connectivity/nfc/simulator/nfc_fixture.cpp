/*
 * Builds the rig that the NFC simulator tests run on. The constructor attaches the engine, wires
 * connection manager, connector and DeviceServices on top of each other, and starts recording
 * connection states. makeTag turns named property values into an EEPROM image, writes it to a
 * simulated chip and, if asked, puts a bus device behind it. A test then presents the tag to the
 * reader and calls connect, which runs the whole stack until the connect task ends.
 */
#include "nfc_fixture.h"

#include <gtest/gtest.h>

#include "device_communication/device/image/eeprom_data.h"
#include "shared/platform/engine_host.h"
#include "support/event_loop.h"

namespace halvex::nfc::test {

// Gives null when the profile file does not load. makeTag uses the result without a check, so a
// ChipCase has to name a profile present in the source tree.
DeviceProfilePtr deliveredProfile(const std::string& name) {
  auto profile = simulation::loadProfileFile(std::string(HALVEX_SOURCE_DIR) + "/assets/profiles/device_profiles", name);
  if (!profile) return nullptr;
  return std::make_shared<DeviceProfile>(std::move(*profile));
}

QCoro::Task<DeviceProfilePtr> DeliveredProfiles::load(std::string name) { co_return deliveredProfile(name); }

NfcLink::NfcLink() {
  // Attached before the connector exists, because plugin calls find their engine through
  // EngineHost.
  EngineHost::attach(&engine);
  connector = std::make_shared<NfcDeviceConnectorImpl>(NfcDeviceConnectorImpl::Dependencies{
      std::make_shared<NfcConnectionManager>(std::make_shared<NfcTagManager>(), std::make_shared<NfcReaderWriterFactory>()),
      connectionState, operationStatus, nullptr, std::make_shared<DeliveredProfiles>(), UiProfileRepositoryImpl::deliveredOnly(),
      std::make_shared<logging::PerformanceMetricsLoggerProvider>(metricLines)});
  connectionType->setConnectionType(ConnectionType::nfc);
  services = std::make_unique<DeviceServices>(DeviceServicesDependencies{
      connector, std::make_shared<cloud::OfflineLogSearchEventsService>(), deviceData, std::make_shared<WakelockServiceImpl>(), debugData,
      nullptr, nullptr});
  subscriptions.add(connectionState->connectionStateStream().listen([this](const ConnectionState& s) { states.push_back(s); }));
}

// The destructor body runs before the members are destroyed, so the host lets go of the engine
// while it is still alive.
NfcLink::~NfcLink() { EngineHost::attach(nullptr); }

std::shared_ptr<nfcsim::SimulatedTag> NfcLink::makeTag(const ChipCase& chip, const std::map<std::string, DevicePropertyValue>& imageValues,
                                                       bool powered, const std::map<std::string, DevicePropertyValue>& busValues,
                                                       std::string id) {
  const auto profile = deliveredProfile(chip.profile);
  const bool panasonic = chip.chip == DeviceChipType::panasonic;
  PropertyToValueMap values;
  // The names must exist in the chip's profile, as the lookup result is dereferenced directly.
  for (const auto& [name, value] : imageValues) values.set(*profile->getDevicePropertyByName(name), value);
  const EEPROMData empty(std::vector<uint8_t>(panasonic ? 119 : 52, 0), panasonic ? 52 : 0);
  const auto bytes = DeviceConfigurationEepromParser::copyWith(empty, values).dataOfFirstBlock();
  std::shared_ptr<nfcsim::SimulatedTag> tag;
  switch (chip.chip) {
    case DeviceChipType::nxp: {
      // The default ids carry the prefix from which the tag manager tells the chip: 04 for NXP, 3F
      // for AMS, 00 for Panasonic. An id passed by a test needs the same prefix to be taken for
      // that chip.
      auto nxp = std::make_shared<nfcsim::NxpTag>(id.empty() ? "04A1B2C3D4E5F6" : id);
      nxp->writeImage({4, 0x0A01FF, bytes});
      tag = nxp;
      break;
    }
    case DeviceChipType::ams: {
      auto ams = std::make_shared<nfcsim::AmsTag>(id.empty() ? "3F0102030405" : id);
      ams->writeImage({4, 0x0A01FF, bytes});
      tag = ams;
      break;
    }
    case DeviceChipType::panasonic: {
      auto tagOfPanasonic = std::make_shared<nfcsim::PanasonicTag>(id.empty() ? "00112233445566" : id);
      // This chip's image leaves out the first eight bytes of the block, while the other two take
      // the block whole.
      tagOfPanasonic->writeImage({5, 0x1234, std::vector<uint8_t>(bytes.begin() + 8, bytes.end())});
      tag = tagOfPanasonic;
      break;
    }
  }
  if (powered) {
    auto withType = busValues;
    // emplace keeps an existing entry, so a DeviceType given in busValues wins over this default.
    withType.emplace("DeviceType", StringPropertyValue{kDeviceType});
    auto state = simulation::installProfileDevice(bus, 0x01, *profile, {deviceSerial(), kDeviceType, withType});
    // The device takes writes only after the bus login.
    bus.withDevice(0x01, [&state](qvbus::Device&) {
      state->standard->loginRequired = true;
    });
    // Links the tag to the bus device at address 0x01. Without power this step is skipped and the
    // tag offers just its memory.
    tag->device = std::make_shared<nfcsim::TunnelDevice>(nfcsim::busTargetOf(bus));
  }
  return tag;
}

HalvexDevicePtr NfcLink::connect() {
  auto connected = halvex::test::runTask(services->connectToDevice());
  // A failure is recorded without ending the test, and null is returned, so callers assert on the
  // device before using it.
  if (!connected.isSuccess()) {
    ADD_FAILURE() << connected.errorResponse()->toString();
    return nullptr;
  }
  return *connected.successResponse();
}

}  // namespace halvex::nfc::test
