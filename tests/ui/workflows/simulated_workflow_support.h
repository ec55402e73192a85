/*
 * Lets a test talk to a simulated device over the same path a real one would take.
 * SimulatedGateway opens the channel when it is built; a test then calls install to put a device
 * on the bus, connect to get the device object, and readAll or readOne with that object.
 * Coroutines are run to their end with runTask, so tests read as plain sequential code.
 * RecordingWorkflowEvents stands apart from the gateway, which has an offline log search of its
 * own, and is handed to the code under test by the test itself. The free functions at the end
 * supply number formatting, UI models and a simple value editor.
 */
#pragma once
// Shared by the workflow tests: a gateway with one simulated device behind a pseudo-terminal,
// reached through the real USB connector and DeviceServices, and a log search that records the
// workflow events.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/debug_data/debug_data_service.h"
#include "application/device_connection/connection_holders.h"
#include "application/device_data/device_data_service.h"
#include "application/javascript/javascript_executor.h"
#include "application/log_search/log_search_events_service.h"
#include "application/profiles/dynamic_ui_engine/profile_ui_model_builder.h"
#include "cloud_communication/log_search/log_search_events_service.h"
#include "device_communication/connectivity/usb/address_mode.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "device_communication/device/device_services.h"
#include "infrastructure/platform/platform_services_impl.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "qvbus_simulator/profile_device.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "support/event_loop.h"

namespace halvex::test {

// The delivered device profiles as the bus side reads them.
class DeliveredBusProfiles final : public DeviceProfileRepository {
public:
  // Reads the profile from the source tree on each call. A name without a file gives a null
  // pointer and no exception, so callers have to check.
  QCoro::Task<DeviceProfilePtr> load(std::string name) override {
    auto profile = simulation::loadProfileFile(std::string(HALVEX_SOURCE_DIR) + "/assets/profiles/device_profiles", name);
    co_return profile ? std::make_shared<const DeviceProfile>(*profile) : DeviceProfilePtr();
  }
  // Internal profiles are looked up in the same folder as all others.
  QCoro::Task<DeviceProfilePtr> loadInternalProfile(std::string name) override { return load(std::move(name)); }
  // There are no external profiles here; any name gives null, and the setter below drops what it
  // is given.
  QCoro::Task<DeviceProfilePtr> loadExternalProfile(std::string) override { co_return DeviceProfilePtr(); }
  QCoro::Task<std::vector<std::string>> getInternalProfileNames() override { co_return std::vector<std::string>{}; }
  void setValidExternalDeviceProfiles(std::map<std::string, DeviceProfilePtr>) override {}
};

// One workflow event as the log search was asked to submit it.
struct WorkflowEvent {
  std::string kind;  // "started", "completed", "cancelled", "error"
  std::string workflow;
  std::optional<std::string> context;
  // Set only for the kind "error", like the status below; the other kinds leave both empty.
  std::exception_ptr failure;
  std::optional<int> status;
};

// Keeps the four workflow calls in the order they arrive and drops the log, crash, rendering and
// runtime reports. A QCoro::Task starts running as soon as it is called, so an event is in the
// list even if the caller never awaits the task. Correlation ids, device metadata and durations
// are not kept.
class RecordingWorkflowEvents final : public cloud::LogSearchEventsService {
public:
  QCoro::Task<void> submitLogs(std::vector<logging::LogEvent>, std::optional<CorrelationId>) override { co_return; }
  QCoro::Task<void> submitAppCrashed(std::optional<CorrelationId>, const UnrecoverableError&, std::string) override { co_return; }
  QCoro::Task<void> submitRenderingError(std::optional<CorrelationId>, const RenderingError&, std::string) override {
    co_return;
  }
  QCoro::Task<void> submitRuntimeError(std::optional<CorrelationId>, const UncategorizedError&, std::string) override {
    co_return;
  }
  QCoro::Task<void> submitWorkflowStarted(std::optional<CorrelationId>, DeviceMetadataPtr, std::string workflow,
                                          std::optional<std::string> context) override {
    events.push_back({"started", workflow, context, nullptr, std::nullopt});
    co_return;
  }
  QCoro::Task<void> submitWorkflowCompleted(std::optional<CorrelationId>, DeviceMetadataPtr, std::string workflow,
                                            std::optional<std::string> context, std::optional<std::chrono::milliseconds>) override {
    events.push_back({"completed", workflow, context, nullptr, std::nullopt});
    co_return;
  }
  // Here the context comes first and the workflow last, unlike in the other three. Both can be
  // given as strings, so mixing them up would still compile.
  QCoro::Task<void> submitWorkflowCancelled(std::optional<std::string> context, std::optional<CorrelationId>, DeviceMetadataPtr,
                                            std::string workflow) override {
    events.push_back({"cancelled", workflow, context, nullptr, std::nullopt});
    co_return;
  }
  QCoro::Task<void> submitWorkflowError(std::optional<CorrelationId>, DeviceMetadataPtr, std::exception_ptr failure,
                                        std::string workflow, std::optional<std::string> context,
                                        std::optional<int> status) override {
    events.push_back({"error", workflow, context, failure, status});
    co_return;
  }
  // "kind workflow context" per event, for comparing whole sequences.
  std::vector<std::string> lines() const {
    // A missing context adds no trailing blank: kind "started" with workflow "w" gives "started
    // w", and with context "c" it gives "started w c". Failure and status are left out, so tests
    // that care about them look at events directly.
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.kind + " " + e.workflow + (e.context ? " " + *e.context : ""));
    return out;
  }
  std::vector<WorkflowEvent> events;
};

// A YKN gateway on its own pseudo-terminal with one device at the point-to-point address.
class SimulatedGateway {
public:
  // The members are declared further down but are already built when this body runs, so the
  // connector can be opened here.
  SimulatedGateway() { runTask(connector->open()); }
  // Closes the channel while the simulator is still alive, since members are destroyed only after
  // this body.
  ~SimulatedGateway() { runTask(wrapper->close()); }

  uint8_t busCode() const { return usb::busCode(usb::AddressMode::pp); }
  // Call this before connect, which needs a device to find on the bus. The returned state lets a
  // test look at and change the device from the bus side. An unknown profile is reported as a test
  // failure and gives null.
  std::shared_ptr<simulation::ProfileDeviceState> install(const std::string& profileName, SerialNumber serial,
                                                          const std::string& type,
                                                          std::map<std::string, DevicePropertyValue> values = {}) {
    auto profile = simulation::loadProfileFile(std::string(HALVEX_SOURCE_DIR) + "/assets/profiles/device_profiles", profileName);
    if (!profile) {
      ADD_FAILURE() << "no profile " << profileName;
      return nullptr;
    }
    auto state = simulation::installProfileDevice(bus, busCode(), *profile, {serial, type, std::move(values)});
    // Like a real device, it takes writes only after the bus login.
    bus.withDevice(busCode(), [&state](qvbus::Device&) {
      state->standard->loginRequired = true;
    });
    return state;
  }
  // Gives null after reporting the failure, so the calling test should assert on the result before
  // using it.
  HalvexDevicePtr connect() {
    auto connected = runTask(services->connectToDevice());
    if (!connected.isSuccess()) {
      ADD_FAILURE() << connected.errorResponse()->toString();
      return nullptr;
    }
    return *connected.successResponse();
  }
  // Every bus data point of the device, as a read flow would give the device view.
  DeviceConfiguration readAll(const HalvexDevicePtr& device) {
    // The list of properties comes from the device's own profile, limited to those reachable
    // through the service plug.
    auto read = runTask(
        services->readConfiguration(device, {}, device->deviceProfile()->getQvProperties(PhysicalChannel::servicePlug)));
    EXPECT_TRUE(read.isSuccess()) << (read.isError() ? read.errorResponse()->toString() : "");
    return *read.successResponse();
  }
  // Gives nothing in three cases: the profile has no property of that name, the read fails, or the
  // answer holds no value for it. None of them is reported as a test failure, so the caller
  // decides what an empty result means.
  std::optional<DevicePropertyValue> readOne(const HalvexDevicePtr& device, const std::string& name) {
    auto property = device->deviceProfile()->getDevicePropertyByName(name);
    if (!property) return std::nullopt;
    auto read = runTask(services->readConfiguration(device, {}, {*property}));
    if (!read.isSuccess()) return std::nullopt;
    return read.successResponse()->getValue(*property);
  }

  // The order of these members matters: the wrapper needs the simulator's port path, the connector
  // needs the wrapper, and the services need the connector and the connection type. Moving one
  // above what it uses would read a member that is not built yet.
  qvbus::Simulator bus;
  std::shared_ptr<usb::YknSerialChannelWrapper> wrapper =
      std::make_shared<usb::YknSerialChannelWrapper>(usb::UsbGateway{bus.slavePath(), "YKN", "sim"});
  std::shared_ptr<usb::UsbDeviceConnector> connector = std::make_shared<usb::UsbDeviceConnector>(
      wrapper,
      usb::UsbDeviceConnector::Dependencies{std::make_shared<DeliveredBusProfiles>(), UiProfileRepositoryImpl::deliveredOnly(),
                                            makeConnectionStateListener(), nullptr},
      [] {});
  std::shared_ptr<ConnectionTypeService> connectionType = makeConnectionTypeService();
  std::shared_ptr<DeviceServices> services = std::make_shared<DeviceServices>(DeviceServicesDependencies{
      connector, std::make_shared<cloud::OfflineLogSearchEventsService>(), std::make_shared<OfflineDeviceDataService>(),
      std::make_shared<WakelockServiceImpl>(), std::make_shared<DebugDataServiceImpl>(connectionType), nullptr, nullptr});
};

// Numbers written as in English.
inline std::shared_ptr<const units::LocalizedNumberRounder> englishNumbers() {
  // The locale is supplied by a function and fixed here, so expected texts do not depend on the
  // machine's language.
  return std::make_shared<const units::LocalizedNumberRounder>([] { return std::string("en_US"); });
}

// The device view's model of a device, as it builds it.
inline std::function<ProfileUiModel(const DeviceConfiguration&)> profileUiModelsOf(HalvexDevicePtr device) {
  // One script executor is made up front and shared by all calls of the returned function. The
  // function also holds the device pointer, so it can outlive the caller's own.
  auto executor = std::make_shared<JavaScriptExecutor>();
  return [device, executor](const DeviceConfiguration& configuration) {
    // The powered state is asked for on each call, so a model follows a change made to the device
    // in between.
    BuildProfileUiModelUseCase::Input input(executor, configuration, device->uiProfile(), device->metadata()->isPowered(), {});
    return BuildProfileUiModelUseCase(input, englishNumbers()).execute();
  };
}

// The value-editing stand-in: the parameter's outputs take the entered number or text.
inline std::optional<PropertyToValueMap> setOutputs(const DeviceConfiguration& configuration, const DisplayParameter& parameter,
                                                    const std::string& value) {
  // Starts empty and collects only the outputs of this parameter, so the result is a set of
  // changes and not a whole configuration.
  PropertyToValueMap changes;
  for (const auto& output : parameter.outputDeviceProperties) {
    const auto current = configuration.getValue(output);
    // The type of the present value decides how the entry is stored: for a number, "21.5" becomes
    // 21.5; for a text or a property without a value it stays text. std::stod throws when the
    // entry does not begin with a number.
    if (current && std::holds_alternative<NumberPropertyValue>(*current)) {
      changes.set(output, NumberPropertyValue{std::stod(value)});
    } else {
      changes.set(output, StringPropertyValue{value});
    }
  }
  // A parameter without outputs changes nothing, which is told apart from an empty set of changes.
  if (changes.empty()) return std::nullopt;
  return changes;
}

}  // namespace halvex::test
