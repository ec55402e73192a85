/*
 * Gathers the services a manufacturing step needs and runs the first step, which reads a connected
 * device and decides whether it may go on. Missing services become null pointers, and the code
 * using them either skips that part or reports an error. The read goes through connecting,
 * identity checks, reading the configuration, capability checks and building the profile model,
 * and the first failure ends it with an emitted state. Cancellation arrives through the shared
 * operation tracker, which a blocked bus sets to cancelled.
 */
#include "ui/manufacturing_tool/manufacturing_tool_steps.h"

#include <algorithm>
#include <regex>

#include "application/cloud_communication/authentication_service.h"
#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "shared/async/tasks.h"

namespace halvex::ui {

namespace {
// Takes everything by value so the coroutine owns its inputs while it is suspended. A null service
// leaves its default in the model: false for the two flags, no user for the authentication.
QCoro::Task<DataForProfileUiModel> modelFromLocator(std::shared_ptr<settings::DebugSettingsService> debug,
                                                       std::shared_ptr<settings::GeneralSettingsServices> general,
                                                       std::shared_ptr<cloud::AuthenticationService> authentication,
                                                       HalvexDevicePtr device, DeviceConfiguration configuration) {
  DataForProfileUiModel model{std::move(device), std::move(configuration), false, false, {}, std::nullopt};
  if (debug) {
    auto task = debug->getDebugMode();
    model.debugModeActive = co_await std::move(task);
  }
  if (general) {
    auto task = general->getEnableWorkflowsForDemoMode();
    model.areWorkflowsEnabledForDemoMode = co_await std::move(task);
  }
  if (authentication) {
    auto task = authentication->getUser();
    model.user = co_await std::move(task);
  }
  co_return model;
}
}  // namespace

ManufacturingStepServices ManufacturingStepServices::fromLocator(ioc::ServiceProvider& locator) {
  ManufacturingStepServices s;
  s.makeDeviceServices = [](std::shared_ptr<DeviceConnector> connector) {
    return DeviceServices::withConnector(std::move(connector));
  };
  s.communicationState = optionalManufacturingService<CommunicationStateRepository>(locator);
  s.tracker = optionalManufacturingService<OperationStatusTracker>(locator);
  s.angleCorrection = optionalManufacturingService<usb::AngleCorrectionServices>(locator);
  s.logSearch = optionalManufacturingService<cloud::LogSearchEventsService>(locator);
  auto debug = optionalManufacturingService<settings::DebugSettingsService>(locator);
  auto general = optionalManufacturingService<settings::GeneralSettingsServices>(locator);
  auto authentication = optionalManufacturingService<cloud::AuthenticationService>(locator);
  // Captures the three services themselves, not the locator reference, so the function can be
  // called after this method has returned.
  s.buildModel = [debug, general, authentication](HalvexDevicePtr device, DeviceConfiguration configuration) {
    return modelFromLocator(debug, general, authentication, std::move(device), std::move(configuration));
  };
  return s;
}

// Two empty errors are equal and an empty one never equals a filled one. Two errors made
// separately from the same exception type differ, because only the held object counts.
bool sameError(const std::optional<DeviceCommunicationError>& a, const std::optional<DeviceCommunicationError>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->pointer() == b->pointer();
}

namespace {
// Digit strings compared as whole numbers of any length: joining the digits of "V10.0" would
// make it older than "V2.06", and a long overflows on long digit runs.
int compareNumbers(std::string a, std::string b) {
  // For an empty or all-zero string the search returns npos, which min cuts to the size, so "00"
  // and "0" both become empty and compare equal.
  a.erase(0, std::min(a.find_first_not_of('0'), a.size()));
  b.erase(0, std::min(b.find_first_not_of('0'), b.size()));
  // With leading zeros gone, the longer number is the larger one, so "10" beats "6". Equal lengths
  // can then be compared as text, since digits sort in numeric order.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return (c > 0) - (c < 0);
}
}  // namespace

// The first "V<digits>.<digits>" anywhere in the text decides. "V2.06" passes because the majors
// tie and "06" is reduced to "6"; "V2.5" fails on the minor; "V10.0" passes on the major alone.
// Text without such a version is refused.
bool IsFirmwareSupportedUseCase::isSupported(const std::string& firmwareText) {
  static const std::regex version(R"(V(\d+)\.(\d+))");
  std::smatch match;
  if (!std::regex_search(firmwareText, match, version)) return false;
  const int major = compareNumbers(match[1].str(), "2");
  return major > 0 || (major == 0 && compareNumbers(match[2].str(), "6") >= 0);
}

// Lets a device through when there is no profile, no property or no text value to judge. A text
// value that is present but holds no version is still refused by isSupported.
bool IsFirmwareSupportedUseCase::execute() const {
  const auto& profile = configuration_.deviceProfile();
  if (!profile) return true;
  auto property = profile->getDevicePropertyByName("Firmware");
  if (!property) return true;
  auto value = configuration_.getValue(*property);
  const auto* text = value ? std::get_if<StringPropertyValue>(&*value) : nullptr;
  if (!text) return true;
  return isSupported(text->value);
}

bool ManufacturingToolReadConfigurationState::operator==(const ManufacturingToolReadConfigurationState& o) const {
  return kind == o.kind && workflows == o.workflows && sameError(error, o.error) && correlationId == o.correlationId &&
         metadata == o.metadata && sameProfileData(model, o.model);
}

// The base class is initialised before the members, so it copies the workflows before they are
// moved into the member. The subscription comes last because it uses the stored services.
ManufacturingToolReadConfigurationCubit::ManufacturingToolReadConfigurationCubit(
    ManufacturingStepServices services, WorkflowsWithStatus workflows, manufacturing::ProductionFile productionFile,
    std::shared_ptr<usb::UsbDeviceConnector> connector)
    : ManufacturingStepCubit(ManufacturingToolReadConfigurationState::of(
          ManufacturingToolReadConfigurationState::Kind::reading, workflows)),
      s_(std::move(services)), workflows_(std::move(workflows)), productionFile_(std::move(productionFile)),
      connector_(std::move(connector)) {
  cancelWhenBlocked(s_.communicationState, s_.tracker);
}

// Reports the workflow list the step was created with, so a failure never shows a list shortened
// during the read.
void ManufacturingToolReadConfigurationCubit::fail(DeviceCommunicationError error, DeviceMetadataPtr metadata,
                                                   std::optional<CorrelationId> correlationId) {
  emitState(ManufacturingToolReadConfigurationState::of(ManufacturingToolReadConfigurationState::Kind::error, workflows_,
                                                        std::move(error), std::move(correlationId), std::move(metadata)));
}

// The step can be closed while any of the awaited operations runs, so isClosed is checked after
// each one and nothing is emitted once it is true.
QCoro::Task<void> ManufacturingToolReadConfigurationCubit::onRead() {
  using Kind = ManufacturingToolReadConfigurationState::Kind;
  // Replaces a cancelled status that an earlier blocked bus may have left in the shared tracker.
  if (s_.tracker) s_.tracker->status = OperationStatus::started;
  emitState(ManufacturingToolReadConfigurationState::of(Kind::reading, workflows_));

  DeviceServices connecting = s_.makeDeviceServices(connector_);
  auto connectTask = connecting.connectToDevice(std::nullopt, std::nullopt);
  auto connected = co_await std::move(connectTask);
  if (isClosed()) co_return;
  // A successful result can still hold a null device; errorOf then supplies the general
  // communication error.
  if (!connected.isSuccess() || !*connected.successResponse()) {
    fail(errorOf(connected), nullptr);
    co_return;
  }
  HalvexDevicePtr device = *connected.successResponse();
  DeviceMetadataPtr metadata = device->metadata();

  const auto& entries = productionFile_.entries();
  const auto* entry = manufacturing::currentEntry(entries);
  // Having no current entry is refused in the same way as a device of another type.
  if (!entry || metadata->deviceType() != entry->halvexString) {
    fail(DeviceCommunicationError::of(IncorrectDeviceConnectedException()), metadata);
    co_return;
  }
  const std::string serial = metadata->serialNumber().representation();
  // The serial number is looked for in every entry, not just the current one, so a device already
  // recorded anywhere in the file is refused.
  if (std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.serialNumber == serial; })) {
    fail(DeviceCommunicationError::of(AlreadyWrittenDeviceConnectedException()), metadata);
    co_return;
  }

  std::vector<DeviceProperty> properties = device->deviceProfile()->getQvProperties(device->physicalChannel());
  for (const auto& p : device->deviceProfile()->properties())
    if (!p.isPhysical()) properties.push_back(p);
  DeviceServices reading = s_.makeDeviceServices(connector_);
  std::vector<OnAfterCommunicationBehaviorPtr> behaviors{std::make_shared<DisconnectAfterReadBehavior>(connector_)};
  auto readTask = reading.readConfiguration(device, behaviors, properties, ReadOptions{.isWriteFlow = true});
  auto read = co_await std::move(readTask);
  if (isClosed()) co_return;
  if (!read.isSuccess()) {
    // A cancelled read is a pause, not an error, and keeps the metadata of the connected device.
    if (read.errorResponse() && read.errorResponse()->is<usb::UserCanceledCommunicationException>()) {
      emitState(ManufacturingToolReadConfigurationState::of(Kind::paused, workflows_, std::nullopt, std::nullopt, metadata));
    } else {
      fail(errorOf(read), metadata);
    }
    co_return;
  }
  DeviceConfiguration configuration = *read.successResponse();
  // Failures from here on carry this id; earlier ones have no configuration to take it from.
  const CorrelationId correlationId = configuration.correlationId();
  if (!device->uiProfile().configurations().preCommissioningConfiguration) {
    fail(DeviceCommunicationError::of(DeviceUnsupportedException()), metadata, correlationId);
    co_return;
  }
  if (!IsFirmwareSupportedUseCase(configuration).execute()) {
    fail(DeviceCommunicationError::of(FirmwareTooLowException()), metadata, correlationId);
    co_return;
  }
  auto modelTask = s_.buildModel(device, configuration);
  DataForProfileUiModel model = co_await std::move(modelTask);
  if (isClosed()) co_return;

  // Works on a copy, so removing a workflow below leaves the member whole for another onRead call.
  WorkflowsWithStatus workflows = workflows_;
  const auto& chosen = productionFile_.workflows();
  if (std::find(chosen.begin(), chosen.end(), ManufacturingToolWorkflow::angleCorrection) != chosen.end()) {
    // Angle correction was chosen in the file, so a missing service fails the step instead of
    // silently dropping the workflow.
    if (!s_.angleCorrection) {
      fail(DeviceCommunicationError::of(GeneralDeviceCommunicationException()), metadata, correlationId);
      co_return;
    }
    auto supportTask = s_.angleCorrection->doesDeviceSupportAngleCorrection(usb::BusTarget::of(*connector_));
    auto supported = co_await std::move(supportTask);
    if (isClosed()) co_return;
    if (!supported.isSuccess()) {
      fail(errorOf(supported), metadata, correlationId);
      co_return;
    }
    // Lack of support is not a failure: the workflow is removed and the next one is determined
    // again from the remaining list.
    if (!*supported.successResponse()) {
      std::erase_if(workflows, [](const auto& w) { return w.workflow == ManufacturingToolWorkflow::angleCorrection; });
      workflows = workflows_with_status::getCopyWithNextWorkflow(workflows);
    }
  }
  emitState(ManufacturingToolReadConfigurationState::of(Kind::successful, std::move(workflows), std::nullopt,
                                                        correlationId, metadata, std::move(model)));
}

}  // namespace halvex::ui
