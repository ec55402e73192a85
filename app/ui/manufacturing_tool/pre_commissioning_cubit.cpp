#include "ui/manufacturing_tool/pre_commissioning_cubit.h"

#include <cmath>

#include "application/javascript/javascript_context_factory.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "shared/async/tasks.h"

namespace halvex::ui {

using Status = ManufacturingToolWorkflowStatus;
using Kind = PreCommissioningState::Kind;

namespace {
std::optional<JsUserIdentity> jsUser(const std::optional<cloud::HalvexCloudUserDto>& user) {
  if (!user) return std::nullopt;
  return JsUserIdentity{user->id, user->email, {}};
}
}  // namespace

PropertyChangedFunction directPropertyChange() {
  return [](const PropertyChangeRequest& r) -> std::optional<PropertyToValueMap> {
    std::optional<DevicePropertyValue> value;
    if (const auto* text = std::get_if<std::string>(&r.value)) {
      if (r.parameter.enumValues) {
        for (const auto& [key, label] : *r.parameter.enumValues)
          if (label.name == *text) value = NumberPropertyValue{static_cast<double>(key)};
        if (!value) return std::nullopt;
      } else {
        value = StringPropertyValue{*text};
      }
    } else {
      value = NumberPropertyValue{std::get<double>(r.value)};
    }
    PropertyToValueMap changed;
    for (const auto& property : r.parameter.outputDeviceProperties) {
      if (!r.returnIfSameValue && r.configuration.getValue(property) == value) continue;
      changed.set(property, *value);
    }
    if (changed.empty()) return std::nullopt;
    return changed;
  };
}

std::pair<PropertyToValueMap, DeviceConfiguration> ApplyDisplayParameterChangesToDeviceConfigurationUseCase::execute()
    const {
  PropertyToValueMap changes;
  DeviceConfiguration configuration = configuration_;
  for (const auto& change : changes_) {
    std::variant<double, std::string> value;
    if (const auto* n = std::get_if<int64_t>(&change.value)) value = static_cast<double>(*n);
    else value = std::get<std::string>(change.value);
    auto affected = propertyChanged_(PropertyChangeRequest{model_, configuration, change.parameter, value, false, true});
    if (!affected) continue;
    for (const auto& [property, v] : *affected) changes.set(property, v);
    configuration = configuration_.updateProperties(changes);
  }
  return {changes, configuration};
}

std::shared_ptr<const ProfileUiModel> buildProfileUiModel(const ManufacturingDeviceModel& model,
                                                          const DeviceConfiguration& configuration,
                                                          std::shared_ptr<IJavaScriptExecutor> executor) {
  if (!model.device || !executor) return nullptr;
  BuildProfileUiModelUseCase::Input input(std::move(executor), configuration, model.device->uiProfile(),
                                          model.device->metadata()->isPowered(), model.unitSettings);
  input.debugModeActive = model.debugModeActive;
  input.areWorkflowsEnabledForDemoMode = model.areWorkflowsEnabledForDemoMode;
  input.user = jsUser(model.user);
  return std::make_shared<const ProfileUiModel>(BuildProfileUiModelUseCase(std::move(input)).execute());
}

bool PreCommissioningState::isDone() const {
  return workflows_with_status::statusOf(workflows, ManufacturingToolWorkflow::preCommissioning) == Status::done;
}
bool PreCommissioningState::isWriting() const {
  return workflows_with_status::statusOf(workflows, ManufacturingToolWorkflow::preCommissioning) == Status::processing;
}
bool PreCommissioningState::operator==(const PreCommissioningState& o) const {
  return kind == o.kind && fileSetup == o.fileSetup && workflows == o.workflows && model == o.model &&
         changedConfiguration.propertyToValue() == o.changedConfiguration.propertyToValue() && changes == o.changes &&
         profileUiModel == o.profileUiModel && changedProfileUiModel == o.changedProfileUiModel && sameError(error, o.error);
}

namespace {
PreCommissioningState buildState(const PropertyChangedFunction& propertyChanged,
                                  const std::shared_ptr<IJavaScriptExecutor>& executor,
                                  const ManufacturingDeviceModel& model, const FileSetup& setup,
                                  WorkflowsWithStatus workflows) {
  std::vector<manufacturing::DisplayParameterChange> fileChanges;
  if (const auto* entry = manufacturing::currentEntry(setup.productionFile.entries()))
    fileChanges = entry->displayParameterChanges;
  auto [changes, changed] =
      ApplyDisplayParameterChangesToDeviceConfigurationUseCase(model.configuration, fileChanges, model, propertyChanged)
          .execute();
  PreCommissioningState s{Kind::masterDetail, setup, std::move(workflows), model, changed, changes, nullptr, nullptr,
                          std::nullopt};
  s.profileUiModel = buildProfileUiModel(model, model.configuration, executor);
  s.changedProfileUiModel = buildProfileUiModel(model, changed, executor);
  return s;
}
}  // namespace

PreCommissioningCubit::PreCommissioningCubit(Services services, ManufacturingDeviceModel model, FileSetup setup,
                                             WorkflowsWithStatus workflows,
                                             std::shared_ptr<usb::UsbDeviceConnector> connector)
    : SafeCubit(buildState(services.propertyChanged, services.executor, model, setup, std::move(workflows))),
      s_(std::move(services)), connector_(std::move(connector)) {
  if (s_.step.communicationState) {
    auto tracker = s_.step.tracker;
    communication_ = s_.step.communicationState->communicationStateStream().listen([tracker](CommunicationState c) {
      if (c == CommunicationState::blocked && tracker) tracker->status = OperationStatus::cancelled;
    });
  }
}

void PreCommissioningCubit::start() {
  if (state().fileSetup.proceedAutomatically) fireAndForget(onWrite());
}

void PreCommissioningCubit::close() {
  communication_.cancel();
  SafeCubit::close();
}

void PreCommissioningCubit::setStatus(Status status, std::optional<ManufacturingDeviceModel> model) {
  auto workflows =
      workflows_with_status::withStatus(state().workflows, ManufacturingToolWorkflow::preCommissioning, status);
  emitState(buildState(s_.propertyChanged, s_.executor, model.value_or(state().model), state().fileSetup,
                       std::move(workflows)));
}

void PreCommissioningCubit::pauseOrFail(const DeviceCommunicationError& error) {
  PreCommissioningState next = state();
  if (error.is<usb::UserCanceledCommunicationException>()) {
    next.kind = Kind::paused;
    next.error.reset();
  } else {
    next.kind = Kind::error;
    next.error = error;
  }
  emitState(std::move(next));
}

bool PreCommissioningCubit::shouldWriteRs485(const ManufacturingDeviceModel& model) const {
  const auto& configuration = model.device->uiProfile().configurations().preCommissioningConfiguration;
  if (!configuration || !configuration->shouldWriteRs485CommunicationParameters || !s_.executor) return false;
  auto context = JavascriptContextFactory::createWithAllExecutionVariables(
      model.configuration, model.debugModeActive, model.device->metadata()->isPowered(), jsUser(model.user));
  auto result = s_.executor->execute(JavascriptFunction{*configuration->shouldWriteRs485CommunicationParameters}, context);
  if (!result.isSuccess() || !result.value()) return false;
  const auto* flag = std::get_if<bool>(&result.value()->value);
  return flag && *flag;
}

QCoro::Task<void> PreCommissioningCubit::onWrite() {
  if (writing_) co_return;
  if (s_.step.communication() == CommunicationState::blocked) {
    PreCommissioningState paused = state();
    paused.kind = Kind::paused;
    emitState(std::move(paused));
    co_return;
  }
  writing_ = true;
  if (s_.step.tracker) s_.step.tracker->status = OperationStatus::started;
  setStatus(Status::processing);
  const PreCommissioningState at = state();
  const ManufacturingDeviceModel& readModel = at.model;

  DeviceServices services = s_.step.makeDeviceServices(connector_);
  std::vector<OnAfterCommunicationBehaviorPtr> behaviors{std::make_shared<DisconnectAfterWriteBehavior>(connector_, true)};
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
  DeviceConfiguration writtenConfiguration = at.changedConfiguration.updateProperties(values);
  ManufacturingDeviceModel model = readModel.copyWith(readModel.device, writtenConfiguration);

  if (auto address = readModel.device->deviceProfile()->getDevicePropertyByName("DeviceQvAddress")) {
    if (auto value = values.get(*address)) {
      const auto* number = std::get_if<NumberPropertyValue>(&*value);
      std::optional<usb::AddressMode> mode =
          number ? usb::addressModeAt(static_cast<int>(std::llround(number->value))) : std::nullopt;
      if (mode) {
        connector_->setAddressMode(*mode);
        writing_ = true;
        auto reconnectTask = services.connectToDevice(readModel.configuration.correlationId(),
                                                      std::string("PRE_COMMISSIONING"));
        auto reconnected = co_await std::move(reconnectTask);
        if (isClosed()) co_return;
        writing_ = false;
        if (!reconnected.isSuccess() || !*reconnected.successResponse()) {
          pauseOrFail(errorOf(reconnected));
          co_return;
        }
        model = readModel.copyWith(*reconnected.successResponse(), writtenConfiguration);
      }
    }
  }

  const auto* entry = manufacturing::currentEntry(at.fileSetup.productionFile.entries());
  if (entry && entry->communicationModuleSettings && s_.moduleSettings && shouldWriteRs485(model)) {
    writing_ = true;
    auto configurator = connector_->buildCommunicationModuleConfigurator(connector_->addressMode());
    auto moduleTask = s_.moduleSettings->setCommunicationModuleSettings(configurator, *entry->communicationModuleSettings);
    auto module = co_await std::move(moduleTask);
    if (isClosed()) co_return;
    writing_ = false;
    if (!module.isSuccess()) {
      pauseOrFail(errorOf(module));
      co_return;
    }
  }
  setStatus(Status::done, model);
}

}  // namespace halvex::ui
