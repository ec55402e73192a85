/*
 * Runs the commissioning of one or two actuators as a chain of states, in which `previous` links a
 * screen to the one it was opened from. A run goes from the selections to device A's edit screen
 * and its write; a workflow of two steps goes on to device B's edit screen, with a read before all
 * its parameters are shown, and a second write. Reading and writing states hold no device or
 * values of their own but find them through editScreen. New states pass through show, which raises
 * the revision that equality compares, and edits pass through applied, which keeps changes,
 * configuration and UI model in step.
 */
#include "ui/workflows/trivex/trivex_commissioning_cubit.h"

#include "shared/async/tasks.h"

namespace halvex::trivex {

// "Valve with sensor" gives "Valve", and a text that starts with a blank gives an empty string. A
// word that was already cut comes back unchanged, which onConfigureAllParameters needs when it
// passes the section prefix on as a card title.
std::string firstWord(const std::string& text) {
  const auto blank = text.find(' ');
  return blank == std::string::npos ? text : text.substr(0, blank);
}

bool TrivexCommissioningState::backEnabled() const {
  switch (screen) {
    case TrivexScreen::selection: return true;
    // Device B's suggested screen follows a finished write to device A, so there is no way back
    // from it; its screen with all parameters can return to the suggested one.
    case TrivexScreen::edit: return deviceIndex == 0 || configureAll;
    case TrivexScreen::reading:
    case TrivexScreen::writing: return isPaused || isError;
    case TrivexScreen::completed: return false;
  }
  return false;
}

// Wider than backEnabled: device B's suggested screen and the completed screen can be closed
// though they have no way back. A running read or write blocks both.
bool TrivexCommissioningState::closeEnabled() const {
  switch (screen) {
    case TrivexScreen::reading:
    case TrivexScreen::writing: return isPaused || isError;
    default: return true;
  }
}

// The place reported with the cancelled event. Paused is tested before failed, though setFlags is
// not called with both. The empty text of the completed screen is not sent, since onClose returns
// early there.
std::string TrivexCommissioningState::context() const {
  switch (screen) {
    case TrivexScreen::selection: return "SELECT_APPLICATION_SCREEN";
    case TrivexScreen::edit: return "CONFIGURE_PARAMETERS_SCREEN";
    case TrivexScreen::reading: return isPaused ? "READ_PAUSED" : isError ? "READ_ERROR" : "TRIVEX_COMMISSIONING";
    case TrivexScreen::writing: return isPaused ? "WRITE_PAUSED" : isError ? "WRITE_ERROR" : "TRIVEX_COMMISSIONING";
    case TrivexScreen::completed: return "";
  }
  return "";
}

// Looks in profileUiModel, which reading and writing states leave empty, so those have to ask
// their editScreen. The result points into that model and is valid as long as the model is.
const TrivexWorkflowConfigurationUiModel* TrivexCommissioningState::selectedWorkflow() const {
  if (!profileUiModel || !profileUiModel->trivexCommissioningUiModel) return nullptr;
  for (const auto& workflow : profileUiModel->trivexCommissioningUiModel->workflows)
    if (workflow.id == workflowId) return &workflow;
  return nullptr;
}

// The presets are stored by device, 0 for A and 1 for B. A workflow with a single entry gives
// device B an empty map, since index 1 is not below size 1.
PropertyToValueMap TrivexCommissioningState::workflowOverrides() const {
  const auto* workflow = selectedWorkflow();
  if (!workflow || deviceIndex < 0 || static_cast<size_t>(deviceIndex) >= workflow->overrides.size()) return {};
  return workflow->overrides[static_cast<size_t>(deviceIndex)];
}

// The presets are put on the initial configuration before comparing, so they do not count as
// edits. With an initial 5 and a preset 7, a value of 7 gives false and 8 gives true; setting it
// back to 7 gives false again.
bool TrivexCommissioningState::hasAdditionalDeviceConfigChanges() const {
  if (!initialDeviceConfiguration || !configuration) return false;
  return initialDeviceConfiguration->updateProperties(workflowOverrides()).propertyToValue() != configuration->propertyToValue();
}

// Looks one step back at most. The pointer leads into this state or its `previous`, so callers
// copy the edit state before they show a new one.
const TrivexCommissioningState* TrivexCommissioningState::editScreen() const {
  if (screen == TrivexScreen::edit) return this;
  if ((screen == TrivexScreen::reading || screen == TrivexScreen::writing) && previous &&
      previous->screen == TrivexScreen::edit)
    return previous.get();
  return nullptr;
}

namespace {
// Device A's model serves as header model from the start: workflowOf searches it, and device A's
// edit screen takes it over as its own.
TrivexCommissioningState initialStateOf(const TrivexDependencies& d) {
  auto model = std::make_shared<const ProfileUiModel>(d.buildProfileUiModel(d.deviceA, d.currentConfiguration()));
  TrivexCommissioningState state;
  state.screen = TrivexScreen::selection;
  state.title = d.buttonTitle;
  state.headerModel = model;
  if (model->trivexCommissioningUiModel) state.selections = model->trivexCommissioningUiModel->applicationSelection;
  return state;
}
}  // namespace

// The base is initialised before d_, so the first state is built from `dependencies` while they
// are still intact. The configuration and model functions are called here without a check and must
// be set.
TrivexCommissioningCubit::TrivexCommissioningCubit(TrivexDependencies dependencies)
    : SafeCubit(initialStateOf(dependencies)), d_(std::move(dependencies)) {}

// Counts on from the state shown now, not from the one passed in. Going back from revision 7 to a
// state that had 3 shows it as 8, so it differs from the current one.
void TrivexCommissioningCubit::show(TrivexCommissioningState next) {
  next.revision = state().revision + 1;
  emitState(std::move(next));
}

// `next.configuration` must be set. The values are added over the earlier changes, then put into
// the configuration, and the model is built last because it is made from the updated
// configuration.
TrivexCommissioningState TrivexCommissioningCubit::applied(TrivexCommissioningState next, const PropertyToValueMap& values) const {
  for (const auto& [property, value] : values) next.changes.set(property, value);
  next.configuration = next.configuration->updateProperties(values);
  next.profileUiModel = std::make_shared<const ProfileUiModel>(d_.buildProfileUiModel(next.device, *next.configuration));
  return next;
}

void TrivexCommissioningCubit::onNextSelection(std::vector<TrivexApplicationSelectionConfigurationUiModel> selections,
                                               TranslatedString title) {
  TrivexCommissioningState next;
  next.screen = TrivexScreen::selection;
  next.selections = std::move(selections);
  next.title = std::move(title);
  next.headerModel = state().headerModel;
  // Keeps the whole current selection, so that back can show it again however deep the selections
  // are nested.
  next.previous = std::make_shared<const TrivexCommissioningState>(state());
  show(std::move(next));
}

// Uses the header model because selection states have no profileUiModel. The pointer leads into
// that model.
const TrivexWorkflowConfigurationUiModel* TrivexCommissioningCubit::workflowOf(const TrivexApplicationUiModel& application) const {
  const auto& model = state().headerModel;
  if (!application.workflowId || !model || !model->trivexCommissioningUiModel) return nullptr;
  for (const auto& workflow : model->trivexCommissioningUiModel->workflows)
    if (workflow.id == *application.workflowId) return &workflow;
  return nullptr;
}

// Opened in two ways. From a selection it starts with the device's current configuration and the
// workflow's presets; from the suggested edit screen it carries configuration, model and changes
// over, so the edits survive the switch to all parameters.
void TrivexCommissioningCubit::showDeviceAEditParameterScreen(const std::string& workflowId, TranslatedString title,
                                                              const std::string& cardTitle, bool configureAll) {
  const auto& current = state();
  TrivexCommissioningState next;
  next.screen = TrivexScreen::edit;
  next.workflowId = workflowId;
  next.title = std::move(title);
  next.sectionPrefix = firstWord(cardTitle);
  next.configureAll = configureAll;
  next.device = d_.deviceA;
  next.initialDeviceConfiguration = d_.currentConfiguration();
  next.deviceIndex = 0;
  next.previous = std::make_shared<const TrivexCommissioningState>(current);
  next.headerModel = current.headerModel;
  PropertyToValueMap presets;
  if (current.screen == TrivexScreen::edit) {
    next.configuration = current.configuration;
    next.profileUiModel = current.profileUiModel;
    next.changes = current.changes;
    presets = current.changes;
  } else {
    next.configuration = d_.currentConfiguration();
    next.profileUiModel = current.headerModel;
    // workflowOverrides reads workflowId, deviceIndex and profileUiModel, so these have to be set
    // before this line.
    next.changes = next.workflowOverrides();
    // A copy, because `next` is moved away in the call that also needs the presets.
    presets = next.changes;
  }
  show(applied(std::move(next), presets));
}

// `configuration` must already contain the values of `takenOver`, which are merely recorded as
// changes here. Device B's presets are applied last and win: if device A was written 7 and device
// B's preset is 9, both the shown configuration and the changes hold 9.
void TrivexCommissioningCubit::showDeviceBEditScreen(const std::string& workflowId, std::optional<TranslatedString> title,
                                                     const std::string& sectionPrefix, HalvexDevicePtr device,
                                                     const DeviceConfiguration& configuration, bool configureAll,
                                                     bool isUnreadDevice, const PropertyToValueMap& takenOver) {
  TrivexCommissioningState next;
  next.screen = TrivexScreen::edit;
  next.workflowId = workflowId;
  next.title = std::move(title);
  next.sectionPrefix = sectionPrefix;
  next.configureAll = configureAll;
  next.isUnreadDevice = isUnreadDevice;
  next.device = std::move(device);
  next.profileUiModel = std::make_shared<const ProfileUiModel>(d_.buildProfileUiModel(next.device, configuration));
  next.deviceIndex = 1;
  next.changes = takenOver;
  next.initialDeviceConfiguration = configuration;
  next.configuration = configuration;
  next.previous = std::make_shared<const TrivexCommissioningState>(state());
  // The model from before the presets stays as header model, while applied replaces
  // profileUiModel. The view compares the two and so can mark the presets as changed.
  next.headerModel = next.profileUiModel;
  const auto presets = next.workflowOverrides();
  show(applied(std::move(next), presets));
}

void TrivexCommissioningCubit::onConfigureAllParameters() {
  const auto& edit = state();
  if (edit.screen != TrivexScreen::edit) return;
  const auto title = edit.title.value_or(TranslatedString{});
  if (edit.deviceIndex == 0) {
    showDeviceAEditParameterScreen(edit.workflowId, title, edit.sectionPrefix, true);
  } else if (!edit.isUnreadDevice) {
    // The edits of the suggested screen stay shown, and so stay written.
    showDeviceBEditScreen(edit.workflowId, edit.title, edit.sectionPrefix, edit.device, *edit.configuration, true, false,
                          edit.changes);
  } else {
    // An unread device B still shows device A's values, so it is read before all its parameters
    // are offered. The edit state is kept as `previous`, where onReadSuccess and onBack look for
    // it.
    TrivexCommissioningState reading;
    reading.screen = TrivexScreen::reading;
    reading.previous = std::make_shared<const TrivexCommissioningState>(edit);
    reading.title = edit.previous ? edit.previous->title : edit.title;
    reading.headerModel = edit.headerModel;
    show(std::move(reading));
  }
}

void TrivexCommissioningCubit::onPropertyChanged(const DisplayParameter& parameter, const std::string& value) {
  if (state().screen != TrivexScreen::edit || !d_.propertyChanged) return;
  const auto result = d_.propertyChanged(state().device, *state().configuration, parameter, value);
  // One edit may change several properties, and applied takes them together. Without a result the
  // state stays as it is and nothing is emitted.
  if (result) show(applied(state(), *result));
}

// The edit state goes into `previous`, from where the write takes its device and presets and where
// back returns to with the edits kept.
void TrivexCommissioningCubit::onWriteButton(std::optional<TranslatedString> title) {
  const auto& edit = state();
  if (edit.screen != TrivexScreen::edit) return;
  TrivexCommissioningState writing;
  writing.screen = TrivexScreen::writing;
  writing.allParameters = edit.configureAll;
  writing.previous = std::make_shared<const TrivexCommissioningState>(edit);
  writing.title = std::move(title);
  writing.headerModel = edit.headerModel;
  show(std::move(writing));
}

// A report that arrives after the screen has changed is ignored. The state is copied, so its link
// to the edit screen survives.
void TrivexCommissioningCubit::setFlags(TrivexScreen screen, bool paused, bool error) {
  if (state().screen != screen) return;
  auto next = state();
  next.isPaused = paused;
  next.isError = error;
  show(std::move(next));
}
// Clears both flags, so a write that resumes after a pause or a failure blocks back and close
// again.
void TrivexCommissioningCubit::onWriting() { setFlags(TrivexScreen::writing, false, false); }
void TrivexCommissioningCubit::onWritePaused() { setFlags(TrivexScreen::writing, true, false); }
void TrivexCommissioningCubit::onWriteError() { setFlags(TrivexScreen::writing, false, true); }
void TrivexCommissioningCubit::onReading() { setFlags(TrivexScreen::reading, false, false); }
void TrivexCommissioningCubit::onReadPaused() { setFlags(TrivexScreen::reading, true, false); }
void TrivexCommissioningCubit::onReadError() { setFlags(TrivexScreen::reading, false, true); }

void TrivexCommissioningCubit::onWriteSuccess(const DeviceConfiguration& written, bool* toastDeviceA) {
  // Set before the early return, so the caller gets a defined value on each path.
  if (toastDeviceA) *toastDeviceA = false;
  const auto* edit = state().editScreen();
  if (state().screen != TrivexScreen::writing || !edit) return;
  const auto* workflow = edit->selectedWorkflow();
  const bool twoSteps = workflow && workflow->steps == 2;
  if (edit->deviceIndex == 0) {
    if (d_.onWorkflowSuccess) d_.onWorkflowSuccess(written);
    if (toastDeviceA) *toastDeviceA = twoSteps;
  }
  // With two steps, device 0 falls through to device B's screen and device 1 completes. One step,
  // or a workflow that is not found, completes after the first write. The event names device A in
  // either case.
  if (!twoSteps || edit->deviceIndex == 1) {
    const auto configuration = d_.currentConfiguration();
    fireAndForget(d_.events->submitWorkflowCompleted(configuration.correlationId(), d_.deviceA->metadata(), kWorkflow,
                                                     std::nullopt, std::nullopt));
    TrivexCommissioningState done;
    done.screen = TrivexScreen::completed;
    done.previous = std::make_shared<const TrivexCommissioningState>(state());
    done.title = state().title;
    done.headerModel = state().headerModel;
    show(std::move(done));
    return;
  }
  // Device B shows what device A got, and so it is written what device A was written (its own
  // presets over them): a value shown but left unwritten would be reported as commissioned.
  const auto copy = *edit;
  // Nothing has been read from device B yet, so the screen starts with device A's device and
  // configuration and is flagged as unread. The arguments come from the copy because showing the
  // new state releases the one `edit` points into.
  showDeviceBEditScreen(copy.workflowId, copy.title, copy.sectionPrefix, copy.device, *copy.configuration, false, true,
                        copy.changes);
}

// The values now come from the device that was read. No changes are taken over, so the recorded
// ones start with device B's presets alone.
void TrivexCommissioningCubit::onReadSuccess(HalvexDevicePtr device, const DeviceConfiguration& read) {
  const auto* edit = state().editScreen();
  if (state().screen != TrivexScreen::reading || !edit) return;
  const auto copy = *edit;
  showDeviceBEditScreen(copy.workflowId, copy.title, copy.sectionPrefix, std::move(device), read, true, false);
}

// Three answers are possible: success(true) lets the operation run, success(false) means that no
// edit screen belongs to the current state, and an error says why the connected device was
// refused. The allowed profiles come from the workflow, or are left unset when there is none.
Result<bool, DeviceCommunicationError> TrivexCommissioningCubit::isOperationAllowed(const DeviceMetadata& connected) const {
  using R = Result<bool, DeviceCommunicationError>;
  const auto* edit = state().editScreen();
  const std::optional<std::vector<TrivexDhvDdv>> none;
  const auto* workflow = edit ? edit->selectedWorkflow() : nullptr;
  switch (checkDeviceB(*d_.deviceA->metadata(), connected, edit != nullptr, workflow ? workflow->compatibleProfiles : none)) {
    case DeviceBCheck::accepted: return R::success(true);
    case DeviceBCheck::noEditScreen: return R::success(false);
    case DeviceBCheck::powerStateMismatch: return R::error(DeviceCommunicationError::of(DeviceBPowerStateMismatchException()));
    case DeviceBCheck::alreadyUsed: return R::error(DeviceCommunicationError::of(DeviceAlreadyUsedInWorkflowException()));
    case DeviceBCheck::notCompatible:
      return R::error(DeviceCommunicationError::of(DeviceNotCompatibleWithInitialDeviceException()));
  }
  return R::success(false);
}

// Tries the special ways back first: from device B's full screen past the read, then from a full
// screen to its suggested one. Otherwise the previous state is shown, and on the first selection
// the workflow is reported as cancelled.
void TrivexCommissioningCubit::onBack() {
  const auto& current = state();
  if (current.screen == TrivexScreen::edit && current.previous && current.previous->screen == TrivexScreen::reading &&
      current.previous->previous) {
    // The chain is suggested edit, reading, full edit. The read screen is skipped, and the
    // suggested screen gets the device and the values that were read, so it no longer counts as
    // unread and a later switch to all parameters needs no second read.
    auto suggested = *current.previous->previous;
    suggested.configuration = current.initialDeviceConfiguration;
    suggested.initialDeviceConfiguration = current.initialDeviceConfiguration;
    suggested.profileUiModel = current.headerModel;
    suggested.headerModel = current.headerModel;
    suggested.device = current.device;
    suggested.isUnreadDevice = false;
    // What was taken over from device A is no longer shown: only device B's presets are written.
    suggested.changes = {};
    show(applied(std::move(suggested), current.workflowOverrides()));
    return;
  }
  if (current.screen == TrivexScreen::edit && current.configureAll && current.previous &&
      current.previous->screen == TrivexScreen::edit) {
    // Edits made on the full screen are dropped with it; the presets are applied again to the
    // suggested screen's own state.
    show(applied(*current.previous, current.workflowOverrides()));
    return;
  }
  if (current.previous) {
    show(*current.previous);
    return;
  }
  const auto configuration = d_.currentConfiguration();
  fireAndForget(
      d_.events->submitWorkflowCancelled(current.context(), configuration.correlationId(), d_.deviceA->metadata(), kWorkflow));
}

// Closing the success screen is not a cancellation, so no event is sent from there.
void TrivexCommissioningCubit::onClose() {
  if (state().screen == TrivexScreen::completed) return;
  const auto configuration = d_.currentConfiguration();
  fireAndForget(
      d_.events->submitWorkflowCancelled(state().context(), configuration.correlationId(), d_.deviceA->metadata(), kWorkflow));
}

}  // namespace halvex::trivex
