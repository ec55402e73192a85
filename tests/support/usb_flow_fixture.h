/*
 * Sets up a bench on which the application's USB connector talks to simulated bus devices.
 * addDevice installs a device built from a profile, openGateway has the handler build a connector
 * on the simulator's slave path, and servicesFor bundles that connector with the services a flow
 * needs. Most of those services are members of the rig, so flows and assertions look at the same
 * objects. UsbFlowOnSimulator joins the rig to a test fixture, which gives each test a bus of its
 * own.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "application/communication_state/communication_state_repository.h"
#include "application/debug_data/debug_data_service.h"
#include "application/device_data/device_data_service.h"
#include "cloud_communication/log_search/log_search_events_service.h"
#include "device_communication/connectivity/usb/address_mode.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "infrastructure/platform/platform_services_impl.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "qvbus_simulator/profile_device.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "support/asset_device_profiles.h"
#include "support/event_loop.h"
#include "support/manual_communication_state.h"
#include "ui/error_log/error_log_handler.h"
#include "ui/read_flow/device_flow_support.h"

namespace halvex::test {

// Counts the success signals; failure signals are accepted but leave no trace.
class CountingHaptics final : public HapticFeedbackService {
public:
  int successes = 0;
  QCoro::Task<void> notifyUserSuccess() override {
    ++successes;
    co_return;
  }
  QCoro::Task<void> notifyUserFailure() override { co_return; }
};

// Keeps every configuration published.
class RecordingDeviceData final : public DeviceDataService {
public:
  std::vector<DeviceConfiguration> published;
  QCoro::Task<void> publishDeviceData(DeviceConfiguration configuration) override {
    published.push_back(std::move(configuration));
    co_return;
  }
};

// A USB gateway on the bus simulator, opened through the application-wide handler as gateway
// discovery opens it, with the device at `pp` selected as bus device discovery would select it.
// Devices are put on the line with `addDevice` before `openGateway`.
struct UsbFlowRig {
  static constexpr const char* kProfile = "PROFILE_DDV_01_000001";
  // The two serials differ in each argument but the sixth, so a mix-up of two devices shows in
  // nearly any part compared.
  static SerialNumber serialA() { return SerialNumber(1, 22, 33, 4, 5678, 0, 90, 12); }
  static SerialNumber serialB() { return SerialNumber(2, 23, 34, 5, 6789, 0, 91, 13); }

  // The body runs before the members are destroyed, so the gateway closes while the bus and the
  // shared services still exist.
  ~UsbFlowRig() {
    if (handler) runTask(handler->close());
  }

  DeviceProfile profile(const std::string& name = kProfile) const {
    // An unknown name ends the test with an exception instead of putting a device without a
    // profile on the line.
    auto loaded = simulation::loadProfileFile(HALVEX_SOURCE_DIR "/assets/profiles/device_profiles", name);
    if (!loaded) throw std::runtime_error("profile missing: " + name);
    return *loaded;
  }

  // The default address is pp, the one openGateway selects; a second device on the same line needs
  // another address mode.
  std::shared_ptr<simulation::ProfileDeviceState> addDevice(SerialNumber serial,
                                                            std::map<std::string, DevicePropertyValue> values = {},
                                                            usb::AddressMode address = usb::AddressMode::pp) {
    return addDeviceOf(kProfile, "ACT-Compact 24", serial, std::move(values), address);
  }
  // A device of another delivered profile.
  std::shared_ptr<simulation::ProfileDeviceState> addDeviceOf(const std::string& profileName, const std::string& type,
                                                              SerialNumber serial,
                                                              std::map<std::string, DevicePropertyValue> values = {},
                                                              usb::AddressMode address = usb::AddressMode::pp) {
    return simulation::installProfileDevice(bus, usb::busCode(address), profile(profileName), {serial, type, std::move(values)});
  }

  // A failed build marks the test as failed but does not stop it, so the caller has to check for
  // null before using the connector. Pass false for selectDevice when the test selects the bus
  // device itself.
  std::shared_ptr<usb::UsbDeviceConnector> openGateway(bool selectDevice = true) {
    auto result = runTask(handler->build(usb::UsbGateway{bus.slavePath(), "YKN", "sim"}));
    if (!result.isSuccess()) {
      ADD_FAILURE() << result.errorResponse()->toString();
      return nullptr;
    }
    auto connector = *result.successResponse();
    // Selects pp whatever address addDevice was given; for a device elsewhere the test calls
    // setQvDevice(deviceAt(...)) itself.
    if (selectDevice) connector->setQvDevice(deviceAt(usb::AddressMode::pp));
    return connector;
  }

  // Fills in the address mode alone; the other fields keep their defaults.
  static usb::QvDevice deviceAt(usb::AddressMode address) {
    usb::QvDevice device;
    device.addressMode = address;
    return device;
  }

  // Each call makes new DeviceServices, but the haptics, the device data and the state objects are
  // the rig's own. Success counts and published configurations therefore add up over several flows
  // of one test, and communication->set() reaches them all.
  ui::DeviceFlowServices servicesFor(std::shared_ptr<DeviceConnector> connector) {
    ui::DeviceFlowServices s;
    s.connector = connector;
    s.deviceServices = std::make_shared<DeviceServices>(DeviceServicesDependencies{
        connector, logSearch, deviceData, std::make_shared<WakelockServiceImpl>(),
        std::make_shared<DebugDataServiceImpl>(makeConnectionTypeService()), nullptr, nullptr});
    s.haptic = haptics;
    s.logSearch = logSearch;
    s.operationStatus = operationStatus;
    s.communicationState = communication;
    s.connectionState = connectionState;
    s.deviceData = deviceData;
    // As the program's flows: the locator's error log handler, when a test registers one.
    s.showLogOnErrors = ui::showLogOnErrorsFromLocator();
    return s;
  }

  // Declared first and so destroyed last: the handler and its connectors work on this bus's slave
  // path.
  qvbus::Simulator bus;
  std::shared_ptr<OperationStatusTracker> operationStatus = std::make_shared<OperationStatusTracker>();
  std::shared_ptr<ConnectionStateListener> connectionState = makeConnectionStateListener();
  std::shared_ptr<ManualCommunicationState> communication = std::make_shared<ManualCommunicationState>();
  std::shared_ptr<CountingHaptics> haptics = std::make_shared<CountingHaptics>();
  std::shared_ptr<RecordingDeviceData> deviceData = std::make_shared<RecordingDeviceData>();
  std::shared_ptr<cloud::OfflineLogSearchEventsService> logSearch = std::make_shared<cloud::OfflineLogSearchEventsService>();
  // The factory runs when openGateway calls build(), not here, and reads the rig's members at that
  // moment. A test can therefore replace connectionState or operationStatus before opening. It
  // captures this, so the rig has to stay at its address and outlive every build. The connector
  // reports to the same two trackers that servicesFor hands to the flows.
  std::shared_ptr<usb::UsbDeviceConnectorHandler> handler = std::make_shared<usb::UsbDeviceConnectorHandler>(
      [this](usb::UsbGateway gateway, std::function<void()> onClosed) {
        auto wrapper = std::make_shared<usb::YknSerialChannelWrapper>(std::move(gateway));
        return std::make_shared<usb::UsbDeviceConnector>(
            wrapper,
            usb::UsbDeviceConnector::Dependencies{std::make_shared<AssetDeviceProfiles>(),
                                                  UiProfileRepositoryImpl::deliveredOnly(), connectionState, operationStatus},
            std::move(onClosed));
      },
      nullptr);
};

class UsbFlowOnSimulator : public ::testing::Test, public UsbFlowRig {};

}  // namespace halvex::test
