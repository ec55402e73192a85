/*
 * Drives copying chosen parameter values from the device view's device to one target after
 * another. Selection and edits live in the device part of the state; handlers copy the state,
 * change the copy and hand it to show. onWrite turns the selection into a map of values to write,
 * isWriteAllowed checks the connected target, and the writing callbacks set the flags that decide
 * whether back is offered. A target that does not fit leads through enterError to the error
 * screen, a success to completed, from which onContinue returns to edit for the next device.
 */
#include "ui/workflows/copy_paste/copy_paste_configuration_cubit.h"

#include <algorithm>

#include "device_communication/device/exceptions/workflow_device_exceptions.h"
#include "shared/async/tasks.h"

namespace halvex::copy_paste {

bool CopyPasteConfigurationDeviceState::isSelected(const std::string& parameter) const {
  return std::find(selectedParameters.begin(), selectedParameters.end(), parameter) != selectedParameters.end();
}

// Counts only selected names that a current section still shows. With A and B selected but neither
// in `sections`, the answer is false although selectedParameters is not empty.
bool CopyPasteConfigurationDeviceState::hasSelections() const {
  if (!sections) return false;
  for (const auto& section : *sections)
    for (const auto& parameter : section.parameters)
      if (isSelected(parameter.displayParameter.name)) return true;
  return false;
}

// Compares with the value the device state started from: setting a property from 5 to 7 and back
// to 5 leaves an entry in `changes` but counts as no change. Properties that are no input of a
// shown parameter are ignored.
bool CopyPasteConfigurationDeviceState::hasChanges() const {
  if (!sections) return false;
  for (const auto& [property, value] : changes) {
    bool shown = false;
    for (const auto& section : *sections)
      for (const auto& parameter : section.parameters)
        for (const auto& input : parameter.displayParameter.inputDeviceProperties)
          if (input == property) shown = true;
    if (shown && deviceConfiguration.getValue(property) != value) return true;
  }
  return false;
}

std::string CopyPasteConfigurationState::context() const {
  switch (screen) {
    case CopyPasteScreen::select: return "SELECT_CONFIGURATION_SCREEN";
    case CopyPasteScreen::edit: return "EDIT_CONFIGURATION_SCREEN";
    case CopyPasteScreen::writing: return isPaused ? "WRITE_PAUSED" : isError ? "WRITE_ERROR" : "COPY_PASTE_CONFIGURATION";
    case CopyPasteScreen::error: return "ERROR_SCREEN";
    case CopyPasteScreen::completed: return "";
  }
  return "";
}

// onWrite clears targetConnected, so back is offered at first. onWriting sets it with both flags
// false, which takes back away; onWritePaused or onWriteError then offers it again.
bool CopyPasteConfigurationState::backOffered() const {
  switch (screen) {
    case CopyPasteScreen::writing: return !targetConnected || isPaused || isError;
    case CopyPasteScreen::completed: return false;
    default: return true;
  }
}

namespace {

// Works on a copy and drops parameters that are not editable or are excluded by name. A section
// that loses all its parameters stays in the list, since the view pairs `sections` and
// initialSections by index and skips empty ones itself.
std::vector<SectionUiModel> reduce(const ProfileUiModel& model) {
  std::vector<SectionUiModel> sections = model.dataWidgetUiModel.sections;
  const auto* copyPaste = model.copyPasteConfigurationUiModel ? &*model.copyPasteConfigurationUiModel : nullptr;
  for (auto& section : sections) {
    std::erase_if(section.parameters, [&](const DisplayParameterUiModel& parameter) {
      if (!parameter.editable) return true;
      if (!copyPaste) return false;
      return std::any_of(copyPaste->excludedDisplayParameters.begin(), copyPaste->excludedDisplayParameters.end(),
                         [&](const DisplayParameter& excluded) { return excluded.name == parameter.displayParameter.name; });
    });
  }
  return sections;
}

CopyPasteConfigurationState initialStateOf(const CopyPasteDependencies& d) {
  const auto configuration = d.currentConfiguration();
  auto sections = std::make_shared<const std::vector<SectionUiModel>>(reduce(d.buildProfileUiModel(configuration)));
  return CopyPasteConfigurationState{
      .screen = CopyPasteScreen::select,
      .device = CopyPasteConfigurationDeviceState{configuration, std::nullopt, {}, {}, sections, sections}};
}

}  // namespace

// The base is initialised before d_, so initialStateOf reads the dependencies before they are
// moved from; the body must use d_. sourceModel_ is set only here, so groups and exclusions stay
// as they were at construction.
CopyPasteConfigurationCubit::CopyPasteConfigurationCubit(CopyPasteDependencies dependencies)
    : SafeCubit(initialStateOf(dependencies)), d_(std::move(dependencies)) {
  sourceModel_ = std::make_shared<const ProfileUiModel>(d_.buildProfileUiModel(d_.currentConfiguration()));
}

std::shared_ptr<const std::vector<SectionUiModel>> CopyPasteConfigurationCubit::reducedSections(
    const DeviceConfiguration& configuration) const {
  return std::make_shared<const std::vector<SectionUiModel>>(reduce(d_.buildProfileUiModel(configuration)));
}

// States compare equal by revision alone, so a changed copy emitted with the old number would
// equal the state before it.
void CopyPasteConfigurationCubit::show(CopyPasteConfigurationState next) {
  next.revision = state().revision + 1;
  emitState(std::move(next));
}

// Parameters that share a group with this one are switched along with it. Groups are not followed
// further: with groups {A, B} and {B, C}, a change to A yields the names A, A, B and leaves C
// alone.
void CopyPasteConfigurationCubit::onSelectionChanged(const DisplayParameter& parameter, bool selected) {
  std::vector<std::string> names{parameter.name};
  if (const auto& copyPaste = sourceModel().copyPasteConfigurationUiModel) {
    for (const auto& group : copyPaste->displayParameterGroups) {
      const bool inGroup = std::any_of(group.begin(), group.end(), [&](const DisplayParameter& p) { return p.name == parameter.name; });
      if (inGroup)
        for (const auto& member : group) names.push_back(member.name);
    }
  }
  auto next = state();
  auto& selection = next.device.selectedParameters;
  for (const auto& name : names) {
    if (selected) {
      selection.push_back(name);
    } else {
      // Selecting can store a name more than once; std::erase removes every copy, so a single
      // deselect is enough.
      std::erase(selection, name);
    }
  }
  show(std::move(next));
}

void CopyPasteConfigurationCubit::onPropertyChanged(const DisplayParameter& parameter, const std::string& value) {
  if (!d_.propertyChanged) return;
  const auto& device = state().device;
  const auto working = device.newDeviceConfiguration ? *device.newDeviceConfiguration : d_.currentConfiguration();
  const auto result = d_.propertyChanged(working, parameter, value);
  if (!result) return;
  auto next = state();
  for (const auto& [property, changed] : *result) next.device.changes.set(property, changed);
  next.device.newDeviceConfiguration = working.updateProperties(next.device.changes);
  next.device.sections = reducedSections(*next.device.newDeviceConfiguration);
  show(std::move(next));
  // An edited parameter becomes selected, with its group. This must follow show, because
  // onSelectionChanged starts from state() and would otherwise work on the state before the edit.
  onSelectionChanged(parameter, true);
}

void CopyPasteConfigurationCubit::onContinue() {
  if (state().screen != CopyPasteScreen::select && state().screen != CopyPasteScreen::completed) return;
  auto next = state();
  next.screen = CopyPasteScreen::edit;
  show(std::move(next));
}

// Takes the device's configuration afresh and drops the edits. On the edit screen the selection
// survives, as the cards there show only selected parameters and would vanish without it; on other
// screens it is cleared too.
void CopyPasteConfigurationCubit::onRevert() {
  const auto configuration = d_.currentConfiguration();
  auto sections = reducedSections(configuration);
  auto next = state();
  const auto selection = state().screen == CopyPasteScreen::edit ? state().device.selectedParameters : std::vector<std::string>{};
  next.device = CopyPasteConfigurationDeviceState{configuration, std::nullopt, {}, selection, sections, sections};
  show(std::move(next));
}

QCoro::Task<void> CopyPasteConfigurationCubit::onWrite() {
  if (state().screen != CopyPasteScreen::edit) co_return;
  if (d_.switchGateway) {
    auto switching = d_.switchGateway();
    co_await std::move(switching);
    // The cubit may have been closed while the gateway switch was awaited. `device` is bound only
    // after this point, so it refers to the state as it is now.
    if (isClosed()) co_return;
  }
  const auto& device = state().device;
  const auto source = d_.currentConfiguration();
  const auto& working = device.newDeviceConfiguration ? *device.newDeviceConfiguration : source;
  PropertyToValueMap writeMap;
  for (const auto& section : *device.sections)
    for (const auto& parameter : section.parameters) {
      if (!device.isSelected(parameter.displayParameter.name)) continue;
      // The write takes output properties, where hasChanges looks at inputs. An output without a
      // value in the working configuration is left out of the map.
      for (const auto& output : parameter.displayParameter.outputDeviceProperties)
        if (auto value = working.getValue(output)) writeMap.set(output, *value);
    }
  auto next = state();
  next.screen = CopyPasteScreen::writing;
  next.writeMap = writeMap;
  next.isPaused = next.isError = next.targetConnected = false;
  show(std::move(next));
}

std::string CopyPasteConfigurationCubit::forcedNames() const {
  std::string names;
  for (size_t i = 0; i < forcedEqual_.size(); ++i) names += (i ? ", " : "") + forcedEqual_[i].name;
  return names;
}

// The event names the forced-equal properties, so forcedEqual_ must be filled beforehand, as
// isWriteAllowed does. It is sent without waiting, so the error screen does not depend on its
// outcome.
void CopyPasteConfigurationCubit::enterError(std::exception_ptr failure, const DeviceMetadata& target) {
  const auto configuration = d_.currentConfiguration();
  const auto targetSerial = target.serialNumber().representation();
  const std::string context = "Source: " + d_.source->metadata()->serialNumber().representation() + ", Target: " +
                              targetSerial + "\nProperties forced to be equal: " + forcedNames();
  fireAndForget(d_.events->submitWorkflowError(configuration.correlationId(), d_.source->metadata(), failure, kWorkflow,
                                               context, std::nullopt));
  auto next = state();
  next.screen = CopyPasteScreen::error;
  next.failure = std::move(failure);
  next.sourceModel = sourceModel().deviceType;
  next.sourceSerialNumber = sourceModel().serialNumber;
  next.targetModel = target.deviceType();
  next.targetSerialNumber = targetSerial;
  show(std::move(next));
}

// An error result reports a failed check to the caller and leaves the screen alone. success(false)
// means the target does not fit and enterError has already switched to the error screen;
// success(true) lets the write go on.
QCoro::Task<Result<bool, DeviceCommunicationError>> CopyPasteConfigurationCubit::isWriteAllowed(DeviceServices& services,
                                                                                                 HalvexDevicePtr target) {
  using R = Result<bool, DeviceCommunicationError>;
  const auto& copyPaste = sourceModel().copyPasteConfigurationUiModel;
  forcedEqual_ = forcedEqualProperties(
      copyPaste ? copyPaste->devicePropertiesEnforcedToBeEqualBetweenSourceAndTarget : std::nullopt,
      d_.source->uiProfile(), d_.source->deviceProfile(), d_.logger);
  const auto& targetMetadata = *target->metadata();
  if (targetMetadata.serialNumber() == d_.source->metadata()->serialNumber())
    co_return R::error(DeviceCommunicationError::of(DeviceAlreadyUsedInWorkflowException()));
  if (!sameDataProfile(*d_.source->deviceProfile(), *target->deviceProfile())) {
    enterError(std::make_exception_ptr(DdvMismatchException()), targetMetadata);
    co_return R::success(false);
  }
  // With nothing forced to be equal, no read from the target is needed. Otherwise the read asks
  // for those properties.
  if (forcedEqual_.empty()) co_return R::success(true);
  const auto source = d_.currentConfiguration();
  ReadOptions options;
  options.correlationId = source.correlationId();
  options.workflow = kWorkflow;
  auto read = services.readConfiguration(target, {}, forcedEqual_, options);
  const auto targetValues = co_await std::move(read);
  if (targetValues.isError()) co_return R::error(*targetValues.errorResponse());
  if (!targetValues.successResponse())
    co_return R::error(DeviceCommunicationError::of(GeneralDeviceCommunicationException()));
  if (auto difference =
          firstForcedEqualDifference(forcedEqual_, source.propertyToValue(), targetValues.successResponse()->propertyToValue())) {
    enterError(std::make_exception_ptr(DevicesIncompatibleException(*difference)), targetMetadata);
    co_return R::success(false);
  }
  co_return R::success(true);
}

// Reports that arrive after the screen has moved on are dropped, so they cannot change the flags
// of another screen. One that gets through also marks the target as connected.
void CopyPasteConfigurationCubit::setFlags(bool paused, bool error) {
  if (state().screen != CopyPasteScreen::writing) return;
  auto next = state();
  next.isPaused = paused;
  next.isError = error;
  next.targetConnected = true;
  show(std::move(next));
}

void CopyPasteConfigurationCubit::onWriteSuccess(const std::string& targetModel, const std::string& targetSerialNumber,
                                                 const std::vector<DeviceProperty>& written) {
  const auto configuration = d_.currentConfiguration();
  std::string writtenNames;
  for (size_t i = 0; i < written.size(); ++i) writtenNames += (i ? ", " : "") + written[i].name;
  const std::string context = "Source: " + sourceModel().serialNumber + ", Target: " + targetSerialNumber +
                              "\nProperties forced to be equal: " + forcedNames() + "\nWritten properties: " + writtenNames;
  fireAndForget(d_.events->submitWorkflowCompleted(configuration.correlationId(), d_.source->metadata(), kWorkflow, context,
                                                   std::nullopt));
  auto next = state();
  next.screen = CopyPasteScreen::completed;
  next.sourceModel = sourceModel().deviceType;
  next.sourceSerialNumber = sourceModel().serialNumber;
  next.targetModel = targetModel;
  next.targetSerialNumber = targetSerialNumber;
  show(std::move(next));
}

// On select the state does not change: this submits the cancel event, and the view does the
// closing. From writing or error the user returns to edit with selection and edits intact, while
// failure and flags are cleared.
void CopyPasteConfigurationCubit::onBack() {
  auto next = state();
  switch (state().screen) {
    case CopyPasteScreen::select: {
      const auto configuration = d_.currentConfiguration();
      fireAndForget(d_.events->submitWorkflowCancelled(state().context(), configuration.correlationId(),
                                                       d_.source->metadata(), kWorkflow));
      return;
    }
    case CopyPasteScreen::edit: next.screen = CopyPasteScreen::select; break;
    case CopyPasteScreen::writing:
    case CopyPasteScreen::error:
      next.screen = CopyPasteScreen::edit;
      next.failure = nullptr;
      next.isPaused = next.isError = next.targetConnected = false;
      break;
    case CopyPasteScreen::completed: return;
  }
  show(std::move(next));
}

// The guard keeps a repeated close from resuming the bus scan a second time. The base closes
// first, so the scan goes on only after that.
void CopyPasteConfigurationCubit::close() {
  if (isClosed()) return;
  SafeCubit::close();
  if (d_.resumeBusScanner) d_.resumeBusScanner();
}

void CopyPasteConfigurationCubit::onClose() {
  if (state().screen == CopyPasteScreen::completed) return;
  const auto configuration = d_.currentConfiguration();
  fireAndForget(d_.events->submitWorkflowCancelled(state().context(), configuration.correlationId(), d_.source->metadata(),
                                                   kWorkflow));
}

}  // namespace halvex::copy_paste
