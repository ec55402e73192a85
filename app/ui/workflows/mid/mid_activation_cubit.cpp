/*
 * Runs the MID activation as a state machine: a handler copies the current state, changes the copy
 * and passes it to show(), which publishes it. The usual path is parameters, review, writing,
 * confirm, reading, completed; onContinue() takes the user's steps, and the callbacks of the write
 * and read flows take the rest. Edited values, script results and values from the device reach the
 * parameters through merge(). A finished write does not end the workflow: completed is reached
 * solely from onReadSuccess(), once the lock indicator holds the configured value.
 */
#include "ui/workflows/mid/mid_activation_cubit.h"

#include "application/workflows/mid/get_activation_time_use_case.h"
#include "application/workflows/mid/mid_exceptions.h"
#include "shared/async/tasks.h"
#include "shared/exceptions/thrown.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::mid {

// The step name sent with a cancellation. The pause is tested before the error, and completed has
// no name because nothing can be cancelled there.
std::optional<std::string> MidActivationState::stepName() const {
  switch (screen) {
    case MidActivationScreen::parameters: return "CONFIGURATION_SCREEN";
    case MidActivationScreen::review: return "REVIEW_CONFIGURATION_SCREEN";
    case MidActivationScreen::writing: return isPaused ? "WRITE_PAUSED" : isError ? "WRITE_ERROR" : "MID_ACTIVATION";
    case MidActivationScreen::confirm: return "CONFIRM_SCREEN";
    case MidActivationScreen::reading: return isPaused ? "READ_PAUSED" : isError ? "READ_ERROR" : "MID_ACTIVATION";
    case MidActivationScreen::error: return "ERROR_SCREEN";
    case MidActivationScreen::completed: return std::nullopt;
  }
  return std::nullopt;
}

bool MidActivationState::alreadyActivated() const { return isThrownOfType<MidAlreadyActivatedException>(failure); }

// A running write or read must not be left, so back appears there only after a pause or an error.
bool MidActivationState::backOffered() const {
  switch (screen) {
    case MidActivationScreen::writing:
    case MidActivationScreen::reading: return isPaused || isError;
    case MidActivationScreen::completed: return false;
    default: return true;
  }
}

bool MidActivationState::closeOffered() const { return screen == MidActivationScreen::completed || backOffered(); }

namespace {
MidActivationState initialStateOf(const MidActivationDependencies& d) {
  return MidActivationState{.screen = MidActivationScreen::parameters,
                            .parameters = MidDeviceState::initial(d.configuration, d.buildProfileUiModel)};
}
}  // namespace

// The base class is initialised before d_, so initialStateOf() reads the dependencies before they
// are moved from.
MidActivationCubit::MidActivationCubit(MidActivationDependencies dependencies)
    : SafeCubit(initialStateOf(dependencies)), d_(std::move(dependencies)) {
  if (!d_.activationTime) d_.activationTime = [] { return GetActivationTimeUseCase().execute(); };
}

// Null without a device or when its profile has no MID activation section; callers must check.
const MidActivationConfiguration* MidActivationCubit::configuration() const {
  if (!d_.device) return nullptr;
  const auto& configuration = d_.device->uiProfile().configurations().midActivationConfiguration;
  return configuration ? &*configuration : nullptr;
}

// States compare by revision alone, so without the increment a changed state would equal the one
// before it. The number comes from the current state, not from the copy: after revision 4 comes 5.
void MidActivationCubit::show(MidActivationState next) {
  next.revision = state().revision + 1;
  emitState(std::move(next));
}

// Changes the caller's copy; nothing is visible until that copy goes through show().
void MidActivationCubit::merge(MidActivationState& next, const PropertyToValueMap& values, bool newReference) const {
  next.parameters.merge(values, d_.buildProfileUiModel, newReference);
}

// One edit can yield values for several data points, merged together. No result leaves the state
// and its revision as they are.
void MidActivationCubit::onPropertyChanged(const DisplayParameter& parameter, const std::string& value) {
  if (!d_.propertyChanged) return;
  const auto result = d_.propertyChanged(state().parameters.workingConfiguration(), parameter, value);
  if (!result) return;
  auto next = state();
  merge(next, *result);
  show(std::move(next));
}

void MidActivationCubit::onContinue() {
  auto next = state();
  switch (state().screen) {
    case MidActivationScreen::parameters: {
      const auto* config = configuration();
      // The script sees the working configuration with the user's edits, and its outputs are
      // merged before the review, so the user reviews them too.
      if (config && config->beforeWriteSetDeviceValues && d_.beforeWrite) {
        if (auto set = d_.beforeWrite(next.parameters.workingConfiguration(), *config->beforeWriteSetDeviceValues,
                                      config->beforeWriteOutputDeviceProperties))
          merge(next, *set);
      }
      // Looked up after the script's merge, so the name comes from the parameters as that merge
      // left them. The activation time is taken at this moment; going back and continuing again
      // takes a new one.
      const auto& model = next.parameters.profileUiModel;
      if (model && model->midActivationUiModel) {
        const auto& name = model->midActivationUiModel->commissioningTime.displayParameter.name;
        if (auto property = d_.configuration.deviceProfile()->getDevicePropertyByName(name))
          merge(next, PropertyToValueMap{{*property, d_.activationTime()}});
      }
      next.screen = MidActivationScreen::review;
      // An earlier acceptance does not carry over: the values under review may have changed since.
      next.termsAccepted = false;
      break;
    }
    case MidActivationScreen::review:
      // Checked here as well as in the view, so no caller can start the write without the accepted
      // terms.
      if (!state().termsAccepted) return;
      next.screen = MidActivationScreen::writing;
      next.isPaused = next.isError = false;
      break;
    case MidActivationScreen::confirm:
      next.screen = MidActivationScreen::reading;
      next.isPaused = next.isError = false;
      break;
    default: return;
  }
  show(std::move(next));
}

void MidActivationCubit::onDisclaimerReadCheckboxToggled() {
  if (state().screen != MidActivationScreen::review) return;
  auto next = state();
  next.termsAccepted = !next.termsAccepted;
  show(std::move(next));
}

// Writes the user's changes together with the activation value. The model is used only before the
// co_await; afterwards the state is read afresh, as it may have moved on.
QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> MidActivationCubit::write(
    std::shared_ptr<MidActivationDeviceIo> io) {
  using R = Result<PropertyToValueMap, DeviceCommunicationError>;
  const auto& model = state().parameters.profileUiModel;
  std::optional<DeviceProperty> activate;
  if (model && model->midActivationUiModel)
    activate = d_.configuration.deviceProfile()->getDevicePropertyByName(
        model->midActivationUiModel->activateDevice.displayParameter.name);
  // Without the activation data point the changes are not written either; the caller gets a
  // general communication error.
  if (!activate) {
    logging::LoggerFactoryInstance::getLoggerByName("MidActivationCubit")
        ->error("MID activation: the profile names no data point for the activation value; nothing is written");
    co_return R::error(DeviceCommunicationError::of(GeneralDeviceCommunicationException()));
  }
  PropertyToValueMap activation{
      {*activate, NumberPropertyValue{static_cast<double>(model->midActivationUiModel->activateDeviceValue)}}};
  PerformMidActivationUseCase useCase(std::move(activation), state().parameters.changes, std::move(io), d_.wait);
  auto run = useCase.execute();
  auto result = co_await std::move(run);
  // During the wait the cubit may have closed or left the writing screen. The values are then not
  // merged, but the caller still gets the result.
  if (result.isSuccess() && result.successResponse() && !isClosed() && state().screen == MidActivationScreen::writing) {
    auto next = state();
    merge(next, *result.successResponse(), true);
    show(std::move(next));
  }
  co_return result;
}

std::optional<DeviceProperty> MidActivationCubit::lockIndicator() const {
  const auto* config = configuration();
  if (!config) return std::nullopt;
  return d_.configuration.deviceProfile()->getDevicePropertyByName(config->midLockedCheckParameter.name);
}

// Needs a known lock indicator and a configured value that reads as a number; otherwise there is
// no condition. onReadSuccess() uses the same condition as its proof, so both ends of the workflow
// agree on what activated means.
std::optional<AbortCondition> MidActivationCubit::abortCondition() const {
  const auto property = lockIndicator();
  const auto* config = configuration();
  if (!property || !config) return std::nullopt;
  const auto activated = numberOfConfiguredValue(config->midLockedCheckParameterActivatedValue);
  if (!activated) return std::nullopt;
  return AbortCondition{*property, NumberPropertyValue{*activated}};
}

// A late callback from a flow whose screen has been left is dropped: onWriteError() arriving on
// the confirm screen changes nothing.
void MidActivationCubit::setFlags(MidActivationScreen screen, bool paused, bool error) {
  if (state().screen != screen) return;
  auto next = state();
  next.isPaused = paused;
  next.isError = error;
  show(std::move(next));
}

// The device view gets the written configuration before the user confirms on the meter, so it has
// the values even if the workflow is cancelled from here on.
void MidActivationCubit::onWriteSuccess(const DeviceConfiguration& written) {
  if (d_.onWorkflowSuccess) d_.onWorkflowSuccess(written);
  auto next = state();
  next.screen = MidActivationScreen::confirm;
  next.isPaused = next.isError = false;
  show(std::move(next));
}

// The event takes the failure first, because the state then takes it by move.
void MidActivationCubit::showError(std::exception_ptr failure) {
  fireAndForget(d_.events->submitWorkflowError(d_.configuration.correlationId(), metadata(), failure, kWorkflow,
                                               std::nullopt, std::nullopt));
  auto next = state();
  next.screen = MidActivationScreen::error;
  next.failure = std::move(failure);
  next.isPaused = next.isError = false;
  show(std::move(next));
}

void MidActivationCubit::onMeterAlreadyActivated() { showError(std::make_exception_ptr(MidAlreadyActivatedException())); }

// The serial number is compared first, so a different meter that also differs in power state is
// reported as the wrong serial number.
Result<bool, DeviceCommunicationError> MidActivationCubit::isReadAllowed(const DeviceMetadata& connected) const {
  const auto& expected = *metadata();
  if (!(connected.serialNumber() == expected.serialNumber()))
    return Result<bool, DeviceCommunicationError>::error(
        DeviceCommunicationError::of(DeviceWrongSerialNumberException(expected.serialNumber().representation())));
  if (connected.isPowered() != expected.isPowered())
    return Result<bool, DeviceCommunicationError>::error(DeviceCommunicationError::of(DeviceWrongPowerStateException()));
  return Result<bool, DeviceCommunicationError>::success(true);
}

void MidActivationCubit::onReadSuccess(const DeviceConfiguration& read) {
  const auto condition = abortCondition();
  const auto& values = read.propertyToValue();
  bool activated = false;
  // The read must hold exactly one value, the lock indicator, as a number equal to the configured
  // one. With a configured 1, a read 1 completes the workflow; a 0, a text, an empty read or two
  // values end in the unsuccessful error, as does a missing condition.
  if (condition && values.size() == 1) {
    const auto& [property, value] = *values.begin();
    const auto* number = std::get_if<NumberPropertyValue>(&value);
    activated = property == condition->property && number &&
                number->value == std::get<NumberPropertyValue>(condition->value).value;
  }
  if (!activated) {
    showError(std::make_exception_ptr(MidActivationUnsuccessfulException()));
    return;
  }
  // The merge comes first because the device view's callback and the report's autofill both take
  // their data from this copy, before it is published.
  auto next = state();
  merge(next, values);
  fireAndForget(d_.events->submitWorkflowCompleted(d_.configuration.correlationId(), metadata(), kWorkflow, std::nullopt,
                                                   std::nullopt));
  if (d_.onWorkflowSuccess) d_.onWorkflowSuccess(*next.parameters.newConfiguration);
  rememberForReports(next.parameters);
  next.screen = MidActivationScreen::completed;
  next.isPaused = next.isError = false;
  show(std::move(next));
}

// The values the meter was activated with are the report's too (installer, site): the report
// form's remembered sections, filled from the activated configuration, offer them again.
void MidActivationCubit::rememberForReports(const MidActivationParameters& activated) const {
  const auto& model = activated.profileUiModel;
  if (!d_.reportAutofill || !model || !model->midReportUiModel) return;
  // The lambda captures nothing: its arguments are copied into the coroutine's frame and outlive
  // this call, while captures would die with the temporary lambda at the first suspension.
  fireAndForget([](std::shared_ptr<MidReportAutofill> autofill, MidReportUiModel report) -> QCoro::Task<void> {
    // The saves run one after the other, two for each definition: three definitions make six
    // saves.
    for (const auto& definition : report.contentDefinitions)
      for (auto screen : {InformationScreen::information, InformationScreen::additionalInformation}) {
        auto save = autofill->saveInformationState(screen, definition);
        co_await std::move(save);
      }
  }(d_.reportAutofill, *model->midReportUiModel));
}

// Passes just the editable sections to the comparison, so the review's sections are not looked at.
// Without an activation model there is nothing to lose.
bool MidActivationCubit::hasUnsavedChanges() const {
  const auto& model = state().parameters.profileUiModel;
  if (!model || !model->midActivationUiModel) return false;
  return state().parameters.changesAnyOf({&model->midActivationUiModel->configureSections});
}

bool MidActivationCubit::onBack() {
  auto next = state();
  // The screen gone back to starts without the pause or error of the one left.
  next.isPaused = next.isError = false;
  switch (state().screen) {
    case MidActivationScreen::parameters:
      onClose();
      return false;
    case MidActivationScreen::review: next.screen = MidActivationScreen::parameters; break;
    case MidActivationScreen::writing:
    case MidActivationScreen::confirm:
      // A write in progress stays on screen; true tells the view not to close.
      if (state().screen == MidActivationScreen::writing && !state().backOffered()) return true;
      next.screen = MidActivationScreen::review;
      next.termsAccepted = false;
      break;
    case MidActivationScreen::reading:
      // Back to confirm, not review: continue then repeats the read without writing again.
      next.screen = MidActivationScreen::confirm;
      break;
    case MidActivationScreen::error:
      // A meter that is already activated cannot be written again, so back leaves the workflow.
      // After an unsuccessful activation it returns to the review, with the failure cleared and
      // the terms to be accepted anew.
      if (state().alreadyActivated()) {
        onClose();
        return false;
      }
      next.screen = MidActivationScreen::review;
      next.termsAccepted = false;
      next.failure = nullptr;
      break;
    case MidActivationScreen::completed: return true;
  }
  show(std::move(next));
  return true;
}

// Only submits the closing event; closing the page is the caller's part. Completed submits
// nothing, since onReadSuccess() has already reported it.
void MidActivationCubit::onClose() {
  const auto& s = state();
  if (s.screen == MidActivationScreen::completed) return;
  // Finding the meter already activated counts as a completed workflow, not a cancelled one, with
  // the error screen given as its step.
  if (s.screen == MidActivationScreen::error && s.alreadyActivated()) {
    fireAndForget(d_.events->submitWorkflowCompleted(d_.configuration.correlationId(), metadata(), kWorkflow,
                                                     std::string("ERROR_SCREEN"), std::nullopt));
    return;
  }
  fireAndForget(d_.events->submitWorkflowCancelled(s.stepName(), d_.configuration.correlationId(), metadata(), kWorkflow));
}

// Reports the start of the report workflow and leaves the state alone; the view closes the page
// and runs what follows.
void MidActivationCubit::onGenerateReport() {
  fireAndForget(d_.events->submitWorkflowStarted(d_.configuration.correlationId(), metadata(), "MID_REPORT", std::nullopt));
}

}  // namespace halvex::mid
