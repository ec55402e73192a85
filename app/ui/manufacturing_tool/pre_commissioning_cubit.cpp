/*
 * Applies a production file entry's parameter changes to a device and keeps the state that the
 * pre-commissioning step shows. The changes first run through the value-editing rules, which
 * yields the map of properties to write, the expected configuration and the profile models before
 * and after. onWrite then sends that map, reconnects if the device took a new address, writes the
 * communication module when a profile script asks for it, and rebuilds the state as done. Each
 * stage can pause or fail the step, and the writing flag keeps two runs from overlapping.
 */
#include "ui/manufacturing_tool/pre_commissioning_cubit.h"

#include <cmath>

#include "application/javascript/javascript_context_factory.h"
#include "application/use_cases/value_editing/device_property_changed_use_case.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "shared/async/tasks.h"

namespace halvex::ui {

using Status = ManufacturingToolWorkflowStatus;
using Kind = PreCommissioningState::Kind;

namespace {
// Scripts get the id and email of a signed-in user, or no user at all.
std::optional<JsUserIdentity> jsUser(const std::optional<cloud::HalvexCloudUserDto>& user) {
  if (!user) return std::nullopt;
  return JsUserIdentity{user->id, user->email, {}};
}
}  // namespace

// Wraps the device property rules as a function, so callers can supply a different one. The
// executor is captured by value and lives as long as the returned function.
PropertyChangedFunction ruleBasedPropertyChange(std::shared_ptr<IJavaScriptExecutor> executor) {
  return [executor](const PropertyChangeRequest& r) -> std::optional<PropertyToValueMap> {
    ScriptValue value;
    if (const auto* number = std::get_if<double>(&r.value)) value = ScriptValue(*number);
    else value = ScriptValue(std::get<std::string>(r.value));
    // A model without a device counts as not powered instead of being dereferenced.
    DevicePropertyChangedUseCase::Input in{.isDevicePowered = r.model.device && r.model.device->metadata()->isPowered(),
                                           .configuration = r.configuration,
                                           .parameter = r.parameter,
                                           .debugModeActive = r.model.debugModeActive,
                                           .javaScriptExecutor = executor,
                                           .unitSettings = r.model.unitSettings,
                                           .user = r.model.user,
                                           .newValue = std::move(value),
                                           .returnEmptyString = false,
                                           .returnIfSameValue = r.returnIfSameValue,
                                           .valueIsInBaseUnit = r.valueIsInBaseUnit};
    auto changed = DevicePropertyChangedUseCase(std::move(in)).execute();
    // An empty result and a missing one are made the same, so callers have a single case for
    // "nothing changes".
    if (!changed || changed->empty()) return std::nullopt;
    return changed;
  };
}

// Plays the file's changes one after another, as if they were entered in order, and returns all
// affected properties together with the resulting configuration. One change can touch several
// properties, because the rules decide what follows from it.
std::pair<PropertyToValueMap, DeviceConfiguration> ApplyDisplayParameterChangesToDeviceConfigurationUseCase::execute()
    const {
  PropertyToValueMap changes;
  DeviceConfiguration configuration = configuration_;
  for (const auto& change : changes_) {
    std::variant<double, std::string> value;
    // The rules take numbers as double, so the file's integers are converted first.
    if (const auto* n = std::get_if<int64_t>(&change.value)) value = static_cast<double>(*n);
    else value = std::get<std::string>(change.value);
    auto affected = propertyChanged_(PropertyChangeRequest{model_, configuration, change.parameter, value, false, true});
    // A change without effect adds nothing, and the next one is judged against the same
    // configuration.
    if (!affected) continue;
    for (const auto& [property, v] : *affected) changes.set(property, v);
    // Built from the original plus everything collected so far, so later rules see earlier
    // changes. With A=1, B=2 and changes A=5, B=6 that touch only themselves, the second rule sees
    // A=5, B=2, and the result is A=5, B=6.
    configuration = configuration_.updateProperties(changes);
  }
  return {changes, configuration};
}

// Returns null without a device or an executor, as both are needed to evaluate the profile;
// readers of the state must expect that.
std::shared_ptr<const ProfileUiModel> buildProfileUiModel(const DataForProfileUiModel& model,
                                                          const DeviceConfiguration& configuration,
                                                          std::shared_ptr<IJavaScriptExecutor> executor,
                                                          std::shared_ptr<const units::LocalizedNumberRounder> rounder) {
  if (!model.device || !executor) return nullptr;
  BuildProfileUiModelUseCase::Input input(std::move(executor), configuration, model.device->uiProfile(),
                                          model.device->metadata()->isPowered(), model.unitSettings);
  input.debugModeActive = model.debugModeActive;
  input.areWorkflowsEnabledForDemoMode = model.areWorkflowsEnabledForDemoMode;
  input.user = jsUser(model.user);
  return std::make_shared<const ProfileUiModel>(BuildProfileUiModelUseCase(std::move(input), std::move(rounder)).execute());
}

// Done and writing are read from the workflow list rather than kept as flags, so they cannot drift
// from the list that is handed on.
bool PreCommissioningState::isDone() const {
  return workflows_with_status::statusOf(workflows, ManufacturingToolWorkflow::preCommissioning) == Status::done;
}
bool PreCommissioningState::isWriting() const {
  return workflows_with_status::statusOf(workflows, ManufacturingToolWorkflow::preCommissioning) == Status::processing;
}
// The profile models are compared by pointer. Since each build creates new ones, two separately
// built states with models are unequal even when their contents match.
bool PreCommissioningState::operator==(const PreCommissioningState& o) const {
  return kind == o.kind && fileSetup == o.fileSetup && workflows == o.workflows && sameProfileData(model, o.model) &&
         changedConfiguration.propertyToValue() == o.changedConfiguration.propertyToValue() && changes == o.changes &&
         profileUiModel == o.profileUiModel && changedProfileUiModel == o.changedProfileUiModel && sameError(error, o.error);
}

namespace {
// Computes the whole state from the model and the setup, both for the first display and after a
// write. Without a current entry there are no file changes, so the map is empty and the expected
// configuration equals the model's.
PreCommissioningState buildState(const PropertyChangedFunction& propertyChanged,
                                  const std::shared_ptr<IJavaScriptExecutor>& executor,
                                  const std::shared_ptr<const units::LocalizedNumberRounder>& rounder,
                                  const DataForProfileUiModel& model, const FileSetup& setup,
                                  WorkflowsWithStatus workflows) {
  std::vector<manufacturing::DisplayParameterChange> fileChanges;
  if (const auto* entry = manufacturing::currentEntry(setup.productionFile.entries()))
    fileChanges = entry->displayParameterChanges;
  auto [changes, changed] =
      ApplyDisplayParameterChangesToDeviceConfigurationUseCase(model.configuration, fileChanges, model, propertyChanged)
          .execute();
  PreCommissioningState s{Kind::masterDetail, setup, std::move(workflows), model, changed, changes, nullptr, nullptr,
                          std::nullopt};
  // One model shows the device as read and the other the same device with the file's changes, so
  // the view can mark the differences.
  s.profileUiModel = buildProfileUiModel(model, model.configuration, executor, rounder);
  s.changedProfileUiModel = buildProfileUiModel(model, changed, executor, rounder);
  return s;
}
}  // namespace

namespace {
// Fills in the rule-based function only when the caller gave none.
PreCommissioningCubit::Services withRules(PreCommissioningCubit::Services services) {
  if (!services.propertyChanged) services.propertyChanged = ruleBasedPropertyChange(services.executor);
  return services;
}
}  // namespace

// The base class is initialised before the members, so its first state is built from a copy of the
// services; they are moved only afterwards, into s_.
PreCommissioningCubit::PreCommissioningCubit(Services services, DataForProfileUiModel model, FileSetup setup,
                                             WorkflowsWithStatus workflows,
                                             std::shared_ptr<usb::UsbDeviceConnector> connector)
    : ManufacturingWorkflowStepCubit(buildState(withRules(services).propertyChanged, services.executor, services.step.rounder,
                                                model, setup, std::move(workflows)),
                                     ManufacturingToolWorkflow::preCommissioning),
      s_(withRules(std::move(services))), connector_(std::move(connector)) {
  cancelWhenBlocked(s_.step.communicationState, s_.step.tracker);
}

// Writes at once when the setup runs automatically; otherwise the step waits for a call to
// onWrite.
void PreCommissioningCubit::start() {
  if (state().fileSetup.proceedAutomatically) fireAndForget(onWrite());
}

// Marks the workflow done and rebuilds from the given model, so the values shown as read are now
// the written ones.
void PreCommissioningCubit::rebuildDone(const DataForProfileUiModel& model) {
  auto workflows = workflows_with_status::withStatus(state().workflows, ManufacturingToolWorkflow::preCommissioning,
                                                     Status::done);
  emitState(buildState(s_.propertyChanged, s_.executor, s_.step.rounder, model, state().fileSetup, std::move(workflows)));
}

// Asks the profile's script whether the module has to be written, given the model's configuration.
// A missing script or executor, a failed run and an empty result all mean no.
bool PreCommissioningCubit::shouldWriteRs485(const DataForProfileUiModel& model) const {
  const auto& configuration = model.device->uiProfile().configurations().preCommissioningConfiguration;
  if (!configuration || !configuration->shouldWriteRs485CommunicationParameters || !s_.executor) return false;
  auto context = JavascriptContextFactory::createWithAllExecutionVariables(
      model.configuration, model.debugModeActive, model.device->metadata()->isPowered(), jsUser(model.user));
  auto result = s_.executor->execute(JavascriptFunction{*configuration->shouldWriteRs485CommunicationParameters}, context);
  if (!result.isSuccess() || !result.value()) return false;
  // Only a real boolean true counts; a number or text from the script is taken as no.
  const auto* flag = std::get_if<bool>(&result.value()->value);
  return flag && *flag;
}

// The write itself, in an order that matters: module check, device values, new address, module
// settings, done. After each await isClosed is checked first, so a step closed in the meantime
// changes no state and emits nothing.
QCoro::Task<void> PreCommissioningCubit::onWrite() {
  if (writing_) co_return;
  // While communication is blocked the step only pauses; nothing is sent and the writing flag
  // stays clear, so a later call can start.
  if (s_.step.communication() == CommunicationState::blocked) {
    pause();
    co_return;
  }
  // Set before the first suspension, so a second call during the write returns at the guard above.
  writing_ = true;
  // Names from an earlier attempt are dropped; the list describes this attempt only.
  written_.clear();
  if (s_.step.tracker) s_.step.tracker->status = OperationStatus::started;
  setStatus(Status::processing);
  // A copy, because the state can be replaced while the coroutine is suspended; the entry pointer
  // and the changes used below belong to this attempt.
  const PreCommissioningState at = state();
  const DataForProfileUiModel& readModel = at.model;

  // A device that carries no module is told so before anything is written to it: the rule sees
  // the values the write leaves, so it is known now.
  const auto* entry = manufacturing::currentEntry(at.fileSetup.productionFile.entries());
  // True only if the entry has module settings, the service exists and the script agrees for the
  // expected configuration. The later dereference of the entry and its settings relies on this.
  const bool writesModule = entry && entry->communicationModuleSettings && s_.moduleSettings &&
                            shouldWriteRs485(withDeviceAndConfiguration(readModel, readModel.device, at.changedConfiguration));
  if (writesModule) {
    std::optional<DeviceCommunicationError> missing;
    auto probe = usb::requireCommunicationModule(connector_->buildCommunicationModuleConfigurator(connector_->addressMode()));
    try {
      co_await std::move(probe);
    } catch (const DeviceCommunicationException&) {
      // Captured inside the handler, where the exception is current, and acted on after the check
      // for a closed step.
      missing = DeviceCommunicationError::fromCurrent();
    }
    if (isClosed()) co_return;
    if (missing) {
      // Cleared before pausing or failing, so that a retry is not turned away by the guard at the
      // top.
      writing_ = false;
      pauseOrFail(*missing);
      co_return;
    }
  }

  DeviceServices services = s_.step.makeDeviceServices(connector_);
  std::vector<OnAfterCommunicationBehaviorPtr> behaviors{std::make_shared<DisconnectAfterWriteBehavior>(connector_, true)};
  // Only the collected changes are sent, not the whole expected configuration.
  auto writeTask = services.writeConfiguration(readModel.configuration.correlationId(), readModel.device, at.changes,
                                               behaviors, std::string("PRE_COMMISSIONING"));
  auto written = co_await std::move(writeTask);
  if (isClosed()) co_return;
  writing_ = false;
  if (!written.isSuccess()) {
    pauseOrFail(errorOf(written));
    co_return;
  }
  const PropertyToValueMap& values = *written.successResponse();
  // Kept even if a later stage fails, so a run closed on that failure can still tell which values
  // the device took.
  for (const auto& entry : values) written_.push_back(entry.first.name);
  // The values reported by the write are laid over the expected ones, so they win where the two
  // differ.
  DeviceConfiguration writtenConfiguration = at.changedConfiguration.updateProperties(values);
  DataForProfileUiModel model = withDeviceAndConfiguration(readModel, readModel.device, writtenConfiguration);

  // If the written values include the device's address, the connection has to follow it before
  // anything else is sent.
  if (auto address = readModel.device->deviceProfile()->getDevicePropertyByName("DeviceQvAddress")) {
    if (auto value = values.get(*address)) {
      const auto* number = std::get_if<NumberPropertyValue>(&*value);
      // The property holds a number that may not be whole, so it is rounded to the nearest index:
      // 2.6 asks for mode 3. A non-numeric value or an index without a mode skips the reconnect.
      std::optional<usb::AddressMode> mode =
          number ? usb::addressModeAt(static_cast<int>(std::llround(number->value))) : std::nullopt;
      if (mode) {
        // Changed before the reconnect, which would otherwise still use the old address.
        connector_->setAddressMode(*mode);
        writing_ = true;
        auto reconnectTask = services.connectToDevice(readModel.configuration.correlationId(),
                                                      std::string("PRE_COMMISSIONING"));
        auto reconnected = co_await std::move(reconnectTask);
        if (isClosed()) co_return;
        writing_ = false;
        // A reconnect that succeeds but returns no device is treated like a failed one.
        if (!reconnected.isSuccess() || !*reconnected.successResponse()) {
          pauseOrFail(errorOf(reconnected));
          co_return;
        }
        // The device comes from the reconnect, while the configuration stays the one just written.
        model = withDeviceAndConfiguration(readModel, *reconnected.successResponse(), writtenConfiguration);
      }
    }
  }

  // The script is asked again, now with the values really written and the device as reconnected,
  // so its answer may differ from the one before the write.
  if (writesModule && shouldWriteRs485(model)) {
    writing_ = true;
    // The address mode is read anew, since the reconnect above may have changed it.
    auto configurator = connector_->buildCommunicationModuleConfigurator(connector_->addressMode());
    auto moduleTask = s_.moduleSettings->setCommunicationModuleSettings(configurator, *entry->communicationModuleSettings);
    auto module = co_await std::move(moduleTask);
    if (isClosed()) co_return;
    writing_ = false;
    // The device values are already written here, so this failure leaves the step unfinished and a
    // retry starts again with all stages.
    if (!module.isSuccess()) {
      pauseOrFail(errorOf(module));
      co_return;
    }
  }
  // Reached only when every needed stage succeeded; the early returns above leave the workflow not
  // done.
  rebuildDone(model);
}

}  // namespace halvex::ui
