#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud_communication/log_search/log_search_events_service.h"
#include "application/debug_data/debug_data_service.h"
#include "application/device_connection/connection_holders.h"
#include "application/device_data/device_data_service.h"
#include "application/log_search/log_search_events_service.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "device_communication/device/device_services.h"
#include "infrastructure/platform/platform_services_impl.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "qvbus_simulator/profile_device.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "simulated_bus_actuator.h"
#include "support/debug_settings_on_file.h"
#include "support/event_loop.h"
#include "support/manual_communication_state.h"
#include "support/settings_fixture.h"
#include "support/usb_flow_fixture.h"
#include "ui/workflows/frame/device_view_access.h"
#include "ui/workflows/frame/workflow_write_flow.h"

namespace halvex::test {

// Keeps the workflow events as "<event id>[:<step>]", in order.
class RecordingLogSearch final : public cloud::OfflineLogSearchEventsService {
public:
  QCoro::Task<void> submitWorkflowCompleted(std::optional<CorrelationId> id, DeviceMetadataPtr, std::string workflow,
                                            std::optional<std::string> context,
                                            std::optional<std::chrono::milliseconds>) override {
    record(workflow + "_COMPLETED", context, id);
    co_return;
  }
  QCoro::Task<void> submitWorkflowCancelled(std::optional<std::string> context, std::optional<CorrelationId> id,
                                            DeviceMetadataPtr, std::string workflow) override {
    record(workflow + "_CANCELLED", context, id);
    co_return;
  }
  QCoro::Task<void> submitWorkflowError(std::optional<CorrelationId> id, DeviceMetadataPtr, std::exception_ptr,
                                        std::string workflow, std::optional<std::string> context,
                                        std::optional<int> status) override {
    record(workflow + "_ERROR" + (status ? "/" + std::to_string(*status) : std::string()), context, id);
    co_return;
  }
  QCoro::Task<void> submitLiveTrendShared(std::optional<CorrelationId> id, DeviceMetadataPtr) override {
    record("LIVE_TREND_SHARED", std::nullopt, id);
    co_return;
  }
  QCoro::Task<void> submitSuccessfulOperation(std::optional<std::string>, std::optional<CorrelationId>, DeviceMetadataPtr,
                                              HalvexDeviceOperation operation, std::chrono::milliseconds,
                                              std::optional<std::chrono::system_clock::time_point>,
                                              HalvexDeviceTransferType) override {
    if (operation == HalvexDeviceOperation::write) ++successfulWrites;
    co_return;
  }
  std::vector<std::string> events;
  std::vector<std::optional<CorrelationId>> correlationIds;
  int successfulWrites = 0;  // kept apart: flows write often, and the events above keep the workflow's steps

private:
  void record(std::string id, const std::optional<std::string>& context, std::optional<CorrelationId> correlationId) {
    events.push_back(context ? id + ":" + *context : id);
    correlationIds.push_back(std::move(correlationId));
  }
};

// A device whose next reads or writes fail as told; everything else goes to the real one.
class FlakyDevice final : public HalvexDevice {
public:
  explicit FlakyDevice(HalvexDevicePtr real) : real_(std::move(real)) {}
  void setReal(HalvexDevicePtr real) { real_ = std::move(real); }
  DeviceProfilePtr deviceProfile() const override { return real_->deviceProfile(); }
  const UiProfile& uiProfile() const override { return uiProfileOverride ? *uiProfileOverride : real_->uiProfile(); }
  DeviceMetadataPtr metadata() const override { return real_->metadata(); }
  PhysicalChannel physicalChannel() const override { return real_->physicalChannel(); }
  QCoro::Task<DeviceConfiguration> readConfiguration(std::vector<DeviceProperty> properties) override {
    ++reads;
    if (failingReads > 0) {
      --failingReads;
      throw GeneralDeviceCommunicationException("read failed");
    }
    co_return co_await real_->readConfiguration(std::move(properties));
  }
  QCoro::Task<PropertyToValueMap> writeConfiguration(PropertyToValueMap values) override {
    ++writes;
    written.push_back(values);
    if (!writeFailures.empty()) {
      auto failure = writeFailures.front();
      writeFailures.erase(writeFailures.begin());
      std::rethrow_exception(failure);
    }
    co_return co_await real_->writeConfiguration(std::move(values));
  }
  std::optional<UiProfile> uiProfileOverride;
  int failingReads = 0;
  std::vector<std::exception_ptr> writeFailures;
  int reads = 0;
  int writes = 0;
  std::vector<PropertyToValueMap> written;

private:
  HalvexDevicePtr real_;
};

// Hands out one FlakyDevice around whatever the real connector connects.
class FlakyConnector final : public DeviceConnector {
public:
  explicit FlakyConnector(std::shared_ptr<DeviceConnector> real) : real_(std::move(real)) {}
  // One FlakyDevice for the connector's life: what was told to it survives a reconnect.
  QCoro::Task<HalvexDevicePtr> connect() override {
    auto device = co_await real_->connect();
    if (!flaky) flaky = std::make_shared<FlakyDevice>(device);
    flaky->setReal(device);
    co_return HalvexDevicePtr(flaky);  // a copy: GCC 12 would move the member out
  }
  QCoro::Task<void> disconnect() override { co_await real_->disconnect(); }
  QCoro::Task<DeviceCommunicationError> onException(DeviceCommunicationError error) override {
    co_return co_await real_->onException(std::move(error));
  }
  HalvexDeviceTransferType transferType() const override { return real_->transferType(); }
  QCoro::Task<void> onAfterRead() override { co_await real_->onAfterRead(); }
  QCoro::Task<void> onAfterWrite(bool flag) override {
    ++afterWrites;
    co_await real_->onAfterWrite(flag);
  }
  std::shared_ptr<FlakyDevice> flaky;
  int afterWrites = 0;  // the disconnect-after-write steps run

private:
  std::shared_ptr<DeviceConnector> real_;
};

// A delivered profile's device on the simulated line (the bus actuator unless told otherwise), read
// whole through DeviceServices.
class BusWorkflowFixture {
public:
  explicit BusWorkflowFixture(const std::string& profileName = "PROFILE_DDV_01_000001",
                              std::map<std::string, DevicePropertyValue> values = {}) {
    profile = std::make_shared<const DeviceProfile>(
        *simulation::loadProfileFile(HALVEX_SOURCE_DIR "/assets/profiles/device_profiles", profileName));
    deviceState = simulation::installProfileDevice(bus, busCode(usb::AddressMode::pp), *profile,
                                                   {SimulatedBusActuator::serialNumber(), SimulatedBusActuator::kType,
                                                    std::move(values)});
    runTask(connector->open());
    useBusWriteFlow();
    useBusReadFlow();
  }
  ~BusWorkflowFixture() {
    ui::workflows::setWriteFlowFactory(nullptr);
    ui::workflows::setReadFlowFactory(nullptr);
    runTask(wrapper->close());
    ioc::setServiceLocator(nullptr);
  }

  // What the device's write flow talks to on this line (the debug settings on a settings file):
  // the flaky link unless told another.
  ui::DeviceFlowServices flowServices(std::shared_ptr<DeviceConnector> link = nullptr,
                                      std::shared_ptr<DeviceServices> over = nullptr) const {
    ui::DeviceFlowServices s;
    s.connector = link ? link : flakyConnector;
    s.deviceServices = over ? over : services;
    s.haptic = std::make_shared<CountingHaptics>();
    s.logSearch = logSearch;
    s.operationStatus = std::make_shared<OperationStatusTracker>();
    s.communicationState = communication;
    s.connectionState = connectionState;
    s.debugSettings = debugSettings;
    s.deviceData = std::make_shared<OfflineDeviceDataService>();
    return s;
  }
  // Runs the device's write flow for a workflow's request to its end, as its writing screen does;
  // the flow's last state.
  ui::WriteFlowState runWriteFlow(ui::workflows::WriteFlowRequest request) {
    ui::FlowViewEnvironment environment;
    environment.servicesFor = [this](std::shared_ptr<DeviceConnector>) { return flowServices(); };
    auto cubit = ui::WriteFlowCubit::create(flowServices(), ui::workflows::writeFlowParametersFor(environment, std::move(request)));
    processEventsUntil(
        [&] {
          const auto& s = cubit->state();
          return std::holds_alternative<ui::WriteSuccess>(s) || std::holds_alternative<ui::WriteError>(s) ||
                 std::holds_alternative<ui::WritePaused>(s);
        },
        std::chrono::seconds(10));
    auto last = cubit->state();
    cubit->close();
    return last;
  }
  // Workflows write through the device's USB write flow on this line, with no pause on success;
  // on the flaky link unless given another link with device services over it.
  void useBusWriteFlow(std::shared_ptr<DeviceConnector> link = nullptr, std::shared_ptr<DeviceServices> over = nullptr) {
    ui::workflows::setWriteFlowFactory([this, link, over](const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                              ui::workflows::DeviceViewAccess&, ui::workflows::WriteFlowRequest request,
                                              ui::workflows::WorkflowWriteCallbacks callbacks) -> QWidget* {
      const auto environment = busFlowEnvironment(theme, texts, link, over);
      const bool inModal = request.isDialog;
      const bool skipSuccessDelay = request.skipSuccessDelay;
      return ui::makeUsbWriteFlow(environment, connector, inModal,
                                  ui::workflows::writeFlowParametersFor(environment, std::move(request)),
                                  ui::workflows::writeFlowCallbacksFor(std::move(callbacks), skipSuccessDelay));
    });
  }

  // The workflows' reading screens: the device's USB read screen on this line, as the write's.
  void useBusReadFlow(std::shared_ptr<DeviceConnector> link = nullptr, std::shared_ptr<DeviceServices> over = nullptr) {
    ui::workflows::setReadFlowFactory([this, link, over](const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                                         bool isDialog, ui::ReadFlowParameters parameters,
                                                         ui::ReadFlowCallbacks callbacks) -> QWidget* {
      return ui::makeUsbReadFlow(busFlowEnvironment(theme, texts, link, over), connector, isDialog, std::move(parameters),
                                 std::move(callbacks));
    });
  }
  ui::FlowViewEnvironment busFlowEnvironment(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                             std::shared_ptr<DeviceConnector> link, std::shared_ptr<DeviceServices> over) {
    ui::FlowViewEnvironment environment;
    environment.theme = theme;
    environment.texts = std::shared_ptr<const l10n::AppLocalizations>(std::shared_ptr<void>(), &texts);
    environment.appName = "Ovrella";
    environment.connectionType = makeConnectionTypeService();
    environment.servicesFor = [this, link, over](std::shared_ptr<DeviceConnector>) { return flowServices(link, over); };
    environment.successDelay = std::chrono::milliseconds(0);
    return environment;
  }

  // Connects and reads every data point of the profile; the device view as it stands then. With a
  // UI profile given, the device shows that one instead of its own.
  std::shared_ptr<ui::workflows::FixedDeviceViewAccess> openDeviceView(std::optional<UiProfile> uiProfile = std::nullopt) {
    auto connected = runTask(services->connectToDevice());
    if (!connected.isSuccess()) return nullptr;
    device = *connected.successResponse();
    if (uiProfile) flakyConnector->flaky->uiProfileOverride = std::move(uiProfile);
    // The set-up read is not what these tests check: on a loaded machine the simulator can miss the
    // bus's answer times, so give it a few tries before giving up.
    const auto properties = profile->getQvProperties(PhysicalChannel::servicePlug);
    for (int attempt = 0; attempt < 3; ++attempt) {
      auto read = runTask(services->readConfiguration(device, {}, properties));
      if (read.isSuccess())
        return std::make_shared<ui::workflows::FixedDeviceViewAccess>(device, *read.successResponse(), services);
    }
    return nullptr;
  }
  DeviceProperty property(const std::string& name) const { return *profile->getDevicePropertyByName(name); }
  // The value the device holds now, read over the bus.
  DevicePropertyValue deviceValue(const std::string& name) {
    auto read = runTask(services->readConfiguration(device, {}, {property(name)}));
    return *read.successResponse()->propertyToValue().get(property(name));
  }

  // The debug settings the write flow asks whether to read everything back live in a settings file.
  TempHome home;
  std::shared_ptr<settings::DebugSettingsService> debugSettings = [] {
    ioc::ServiceCollection settingsServices;
    settingsServices.addSingletonFactory<storage::StoragePathProvider>(
        [] { return std::make_shared<storage::StoragePathProviderLinux>("", "Ovrella"); });
    storage::addLocalSettingsAsync(settingsServices);
    settings::addSettingsRepository(settingsServices);
    ioc::setServiceLocator(settingsServices.buildServiceLocator());
    return debugSettingsOnFile();
  }();
  qvbus::Simulator bus;
  DeviceProfilePtr profile;
  std::shared_ptr<simulation::ProfileDeviceState> deviceState;
  std::shared_ptr<usb::YknSerialChannelWrapper> wrapper =
      std::make_shared<usb::YknSerialChannelWrapper>(usb::UsbGateway{bus.slavePath(), "YKN", "sim"});
  std::shared_ptr<ConnectionStateListener> connectionState = makeConnectionStateListener();
  std::shared_ptr<ManualCommunicationState> communication = std::make_shared<ManualCommunicationState>();
  std::shared_ptr<usb::UsbDeviceConnector> connector = std::make_shared<usb::UsbDeviceConnector>(
      wrapper,
      usb::UsbDeviceConnector::Dependencies{std::make_shared<BusActuatorProfiles>(), UiProfileRepositoryImpl::deliveredOnly(),
                                            connectionState, nullptr},
      [] {});
  std::shared_ptr<FlakyConnector> flakyConnector = std::make_shared<FlakyConnector>(connector);
  std::shared_ptr<RecordingLogSearch> logSearch = std::make_shared<RecordingLogSearch>();
  std::shared_ptr<DeviceServices> services = std::make_shared<DeviceServices>(DeviceServicesDependencies{
      flakyConnector, logSearch, std::make_shared<OfflineDeviceDataService>(), std::make_shared<WakelockServiceImpl>(),
      std::make_shared<DebugDataServiceImpl>(makeConnectionTypeService()), nullptr, nullptr});
  HalvexDevicePtr device;
};

}  // namespace halvex::test
