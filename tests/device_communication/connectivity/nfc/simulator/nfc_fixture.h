/*
 * Declares the shared rig of the NFC simulator tests: profile loading, a recorder for published
 * data, the chip cases and the link that joins them. NfcLink owns the engine, the simulated reader
 * and bus, and the services above them. A test makes a tag, presents it through the reader member,
 * connects, and then reads the recorded states, calls and published data. The order of NfcLink's
 * members matters, since later ones are built from earlier ones and are destroyed first.
 */
#pragma once
#include <map>
#include <memory>
#include <string>

#include "application/debug_data/debug_data_service.h"
#include "application/device_data/device_data_service.h"
#include "cloud_communication/log_search/log_search_events_service.h"
#include "device_communication/connectivity/nfc/connector/nfc_device_connector.h"
#include "device_communication/device/device_services.h"
#include "engine/engine.h"
#include "infrastructure/platform/platform_services_impl.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "nfc_simulator/simulated_nfc_reader.h"
#include "qvbus_simulator/profile_device.h"
#include "support/recording_logger.h"

namespace halvex::nfc::test {

// The delivered device profiles, straight from the source tree.
class DeliveredProfiles final : public DeviceProfileRepository {
public:
  QCoro::Task<DeviceProfilePtr> load(std::string name) override;
  // Internal profiles come from the same place as plain loads, while the external lookup below
  // yields null for whatever name it gets.
  QCoro::Task<DeviceProfilePtr> loadInternalProfile(std::string name) override { return load(std::move(name)); }
  QCoro::Task<DeviceProfilePtr> loadExternalProfile(std::string) override { co_return DeviceProfilePtr(); }
  QCoro::Task<std::vector<std::string>> getInternalProfileNames() override { co_return std::vector<std::string>{}; }
  void setValidExternalDeviceProfiles(std::map<std::string, DeviceProfilePtr>) override {}
};
DeviceProfilePtr deliveredProfile(const std::string& name);

// Keeps published configurations in order of arrival, so a test can check what was published, or
// that nothing was.
class RecordingDeviceData final : public DeviceDataService {
public:
  QCoro::Task<void> publishDeviceData(DeviceConfiguration configuration) override {
    published.push_back(configuration);
    co_return;
  }
  std::vector<DeviceConfiguration> published;
};

// One device of each chip, as a test describes it.
struct ChipCase {
  const char* name;
  DeviceChipType chip;
  const char* profile;
};
// NXP and AMS share one profile, so differences between them come from the chip and not the
// property layout. Tests that need a single chip take the first entry, so a new order would change
// what they run on.
inline const ChipCase kChips[] = {
    {"NXP", DeviceChipType::nxp, "PROFILE_DDV_04_0A01FF"},
    {"AMS", DeviceChipType::ams, "PROFILE_DDV_04_0A01FF"},
    {"Panasonic", DeviceChipType::panasonic, "PROFILE_DDV_05_001234"},
};

// One serial number serves both the tag image and the bus device, so the two describe the same
// device.
inline SerialNumber deviceSerial() { return SerialNumber(1, 22, 33, 4, 5678, 0, 90, 12); }
inline constexpr const char* kDeviceType = "NFC-Actuator 5";

// A simulated reader on a real engine, the NFC connector over it and DeviceServices over that.
class NfcLink {
public:
  NfcLink();
  ~NfcLink();

  // A tag of the chip holding the device's image with these tag-memory values; with a powered
  // device behind it whose bus data points hold `busValues`.
  std::shared_ptr<nfcsim::SimulatedTag> makeTag(const ChipCase& chip, const std::map<std::string, DevicePropertyValue>& imageValues,
                                                bool powered, const std::map<std::string, DevicePropertyValue>& busValues = {},
                                                std::string id = "");
  HalvexDevicePtr connect();

  // Declared first because the reader is built on it, and so destroyed after everything that
  // refers to it.
  engine::Engine engine;
  nfcsim::SimulatedNfcReader reader{engine};
  qvbus::Simulator bus;
  std::shared_ptr<halvex::test::RecordingLogger> metricLines = std::make_shared<halvex::test::RecordingLogger>("PerformanceMetricsLogger");
  std::shared_ptr<ConnectionStateListener> connectionState = makeConnectionStateListener();
  std::shared_ptr<OperationStatusTracker> operationStatus = std::make_shared<OperationStatusTracker>();
  // Stays null until the constructor body runs, since it needs the listeners and trackers whose
  // initializers stand below as well as above.
  std::shared_ptr<NfcDeviceConnectorImpl> connector;
  // Has to stand before debugData, whose initializer takes it.
  std::shared_ptr<ConnectionTypeService> connectionType = makeConnectionTypeService();
  std::shared_ptr<DebugDataServiceImpl> debugData = std::make_shared<DebugDataServiceImpl>(connectionType);
  std::shared_ptr<RecordingDeviceData> deviceData = std::make_shared<RecordingDeviceData>();
  std::unique_ptr<DeviceServices> services;
  std::vector<ConnectionState> states;
  // Declared after states, so the subscriptions are dropped before the vector that their callback
  // appends to.
  SubscriptionBag subscriptions;
};

}  // namespace halvex::nfc::test
