/*
 * Holds the state machine behind the RS-485 settings: reading, editing, writing and success. A
 * read merges the module's settings with the QV address known from the device view, and
 * onReadSuccess turns the result into editable sections. Each edit produces a new configuration
 * and rebuilt sections, while the configuration as read is kept for revert and comparison. onWrite
 * has to move the state to writing before write() runs, since write() takes its data from that
 * state. The new QV address is sent first, then the module settings.
 */
#include "ui/workflows/rs485/rs485_cubit.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "device_communication/connectivity/usb/usb_device/usb_halvex_device.h"
#include "domain/workflows/communication_module_settings.h"
#include "shared/ioc/service_provider.h"
#include "ui/workflows/frame/workflow_ids.h"

namespace halvex::ui::workflows {

namespace {

DevicePropertyValue real(double value) { return NumberPropertyValue{value}; }

// The value's integer; text that is no integer counts as 0.
int integerOf(const ParameterValue& value) {
  // Numbers lose their fraction and are clamped to the int range first, because casting a double
  // outside that range is undefined. So 3.9 gives 3, -3.9 gives -3 and 1e12 gives 2147483647.
  if (const auto* d = std::get_if<double>(&value))
    return std::isfinite(*d) ? static_cast<int>(std::clamp(std::trunc(*d), -2147483648.0, 2147483647.0)) : 0;
  if (const auto* s = std::get_if<std::string>(&value)) {
    int out = 0;
    const auto* end = s->data() + s->size();
    const auto [ptr, ec] = std::from_chars(s->data(), end, out);
    // The whole text has to be a number that fits an int: "12" gives 12, while "12a", " 12" and an
    // empty text give 0.
    return ec == std::errc() && ptr == end ? out : 0;
  }
  return 0;
}

// Empty when the property has no value, a value of another type, or a number that is not finite.
// Otherwise it rounds rather than truncates, so 2.6 gives 3.
std::optional<int> numberIn(const DeviceConfiguration& configuration, const DeviceProperty& property) {
  const auto value = configuration.getValue(property);
  const auto* number = value ? std::get_if<NumberPropertyValue>(&*value) : nullptr;
  if (!number || !std::isfinite(number->value)) return std::nullopt;
  return static_cast<int>(std::lround(number->value));
}

DisplayParameterUiModel editableModel(WidgetType kind, const DisplayParameter& parameter, bool visible) {
  DisplayParameterUiModel model;
  model.kind = kind;
  model.displayParameter = parameter;
  model.displayTitle = parameter.displayTitle;
  model.editable = true;
  model.isVisible = visible;
  return model;
}

// The parameter must have enumValues, which are dereferenced unchecked. If selectedKey matches no
// key, the options are listed but none is set as the value.
DisplayParameterUiModel optionsModel(const DisplayParameter& parameter, int selectedKey, bool visible) {
  auto model = editableModel(WidgetType::optionsList, parameter, visible);
  for (const auto& [key, text] : *parameter.enumValues) {
    model.options.push_back(text);
    if (key == selectedKey) model.value = text;
  }
  return model;
}

// Needs both minValue and maxValue for the hint; limits of 0 and 127 give "0 - 127".
DisplayParameterUiModel numberModel(const DisplayParameter& parameter, int value, bool visible) {
  auto model = editableModel(WidgetType::number, parameter, visible);
  model.value = static_cast<double>(value);
  model.inputHint = TranslatedString::simple(std::to_string(static_cast<int64_t>(*parameter.minValue)) + " - " +
                                             std::to_string(static_cast<int64_t>(*parameter.maxValue)));
  return model;
}

// The given handlers, else the locator's; none where the locator has none (tests, the gallery).
Rs485Cubit::Dependencies withLocatorHandlers(Rs485Cubit::Dependencies given) {
  // A failing lookup is swallowed and leaves the handler null, so construction still succeeds.
  // read() and write() check for the handlers they need and return an error instead.
  try {
    if (!given.moduleSettings) given.moduleSettings = ioc::serviceLocator()->get<usb::CommunicationModuleSettingsHandler>();
    if (!given.addresser) given.addresser = ioc::serviceLocator()->get<usb::QvBusAddresserHandler>();
  } catch (...) {
  }
  return given;
}

DeviceCommunicationError generalError(const std::string& message) {
  return DeviceCommunicationError::of(GeneralDeviceCommunicationException(message));
}

}  // namespace

// Compares values, not whether an edit took place: changing a setting and then changing it back
// counts as unsaved no longer.
bool Rs485EditingState::hasUnsavedChanges() const {
  return editedDeviceConfiguration && !(editedDeviceConfiguration->propertyToValue() == deviceConfiguration.propertyToValue());
}

// A running read or write cannot be closed; it has to be paused or failed first.
bool Rs485State::isClosable() const {
  if (as<Rs485SuccessState>() || as<Rs485EditingState>()) return true;
  if (const auto* r = as<Rs485ReadingState>()) return r->isPaused || r->isError;
  if (const auto* w = as<Rs485WritingState>()) return w->isPaused || w->isError;
  return false;
}

// Differs from isClosable only on success, where there is nothing to go back to.
bool Rs485State::isBackAvailable() const {
  if (as<Rs485EditingState>()) return true;
  if (const auto* r = as<Rs485ReadingState>()) return r->isPaused || r->isError;
  if (const auto* w = as<Rs485WritingState>()) return w->isPaused || w->isError;
  return false;
}

// Paused is tested before error. A transfer that is neither gives the workflow id itself as its
// step.
std::optional<std::string> Rs485State::stepName() const {
  if (const auto* r = as<Rs485ReadingState>())
    return r->isPaused ? step_name::readPaused : r->isError ? step_name::readError : kRs485WorkflowId;
  if (as<Rs485EditingState>()) return std::string("EDIT_SCREEN");
  if (const auto* w = as<Rs485WritingState>())
    return w->isPaused ? step_name::writePaused : w->isError ? step_name::writeError : kRs485WorkflowId;
  return std::nullopt;
}

// The members are initialised in the order the class declares them, and events_ uses access_ and
// deps_. Moving events_ ahead of them in the class would read members that are not built yet.
Rs485Cubit::Rs485Cubit(std::shared_ptr<DeviceViewAccess> access, Dependencies dependencies)
    : SafeCubit(Rs485State{Rs485ReadingState{}, 0}), access_(std::move(access)), deps_(withLocatorHandlers(std::move(dependencies))),
      events_(WorkflowEvents::forDeviceView(kRs485WorkflowId, *access_, deps_.logSearch)),
      parameters_(Rs485ParametersFactory::create(access_->device()->uiProfile().translatedStringAdapter())) {}

// The raised revision makes each published state unequal to the one before, even with the same
// contents, because equality looks at the revision alone.
void Rs485Cubit::publish(decltype(Rs485State::value) next) {
  emitState(Rs485State{std::move(next), state().revision + 1});
}

// The pointers are taken by value so that the coroutine keeps the connector and the device alive
// while it is suspended.
QCoro::Task<Rs485Cubit::ConfigurationResult> Rs485Cubit::read(std::shared_ptr<DeviceConnector> connector,
                                                              HalvexDevicePtr device) {
  auto usbConnector = std::dynamic_pointer_cast<usb::UsbDeviceConnector>(connector);
  auto usbDevice = std::dynamic_pointer_cast<usb::UsbHalvexDevice>(device);
  if (!usbConnector || !usbDevice || !deps_.moduleSettings)
    co_return ConfigurationResult::error(generalError("The RS-485 settings need a device on the USB gateway"));
  // Checked before the bus is touched: without a known QV address nothing could be written back.
  // The device view holds the address as the device's read gave it: a value of the profile's address values.
  const auto viewAddress = access_->deviceConfiguration().getValue(Rs485Properties::deviceQvAddress());
  const auto profile = access_->device()->deviceProfile();
  const auto addressMode = viewAddress && profile ? usb::addressModeOfValue(*profile, *viewAddress) : std::nullopt;
  if (!addressMode)
    co_return ConfigurationResult::error(generalError("The device's QV address is not known"));
  // The module is reached at the address mode the connected device object holds, while the address
  // shown to the user comes from the device view.
  auto configurator = usbConnector->buildCommunicationModuleConfigurator(usbDevice->addressMode());
  auto settings = co_await deps_.moduleSettings->getCommunicationModuleSettings(configurator);
  if (settings.isError()) {
    if (settings.errorResponse()) co_return ConfigurationResult::error(*settings.errorResponse());
    co_return ConfigurationResult::error(generalError("Reading the RS-485 settings failed"));
  }
  auto converted = settings.successResponse()->toDeviceConfiguration(device->metadata(), device->deviceProfile(),
                                                                     device->physicalChannel());
  auto values = converted.propertyToValue();
  // The address is stored as usb::number of the mode, the form in which buildSections picks the
  // selected option. The bus code is a different form and is used only in addressChanges.
  values.set(Rs485Properties::deviceQvAddress(), real(usb::number(*addressMode)));
  co_return ConfigurationResult::success(
      DeviceConfiguration(converted.metadata(), converted.deviceProfile(), converted.physicalChannel(), std::move(values)));
}

// The serial number is checked first, so a wrong device is reported as such even when its power
// state differs too.
std::optional<DeviceCommunicationError> Rs485Cubit::isReadAllowed(const HalvexDevicePtr& device) const {
  const auto expected = access_->device()->metadata();
  if (!(device->metadata()->serialNumber() == expected->serialNumber()))
    return DeviceCommunicationError::of(DeviceWrongSerialNumberException(expected->serialNumber().toString()));
  if (device->metadata()->isPowered() != expected->isPowered())
    return DeviceCommunicationError::of(DeviceWrongPowerStateException());
  return std::nullopt;
}

// Only while reading: a late report of the read flow must not throw away the edits.
void Rs485Cubit::setReading(bool paused, bool error) {
  if (state().as<Rs485ReadingState>()) publish(Rs485ReadingState{paused, error});
}
void Rs485Cubit::onReading() { setReading(false, false); }
void Rs485Cubit::onReadPaused() { setReading(true, false); }
void Rs485Cubit::onReadError() { setReading(false, true); }

// Builds every field for each protocol and only switches its visibility. The BACnet and Modbus
// address fields show the same stored address, each with its own limits.
std::vector<SectionUiModel> Rs485Cubit::buildSections(const DeviceConfiguration& configuration) const {
  const auto settings = CommunicationModuleSettings::fromConfiguration(configuration);
  const auto& strings = access_->device()->uiProfile().translatedStringAdapter();
  const auto& p = parameters_;
  const auto mode = settings.moduleMode;
  const bool qv = mode == CommunicationModuleMode::qvMode;
  const bool bacnet = mode == CommunicationModuleMode::bACNetMode;
  const bool modbus = mode == CommunicationModuleMode::modbusMode;
  SectionUiModel communication{strings.fromLabel("label_BusCommunication"),
                               {optionsModel(p.busProtocol, static_cast<int>(mode), true)}};
  SectionUiModel busConfiguration{
      strings.fromLabel("label_BusConfiguration"),
      {
          optionsModel(p.deviceQvAddress, numberIn(configuration, Rs485Properties::deviceQvAddress()).value_or(-1), qv),
          numberModel(p.bacNetAddress, settings.address, bacnet),
          numberModel(p.modbusAddress, settings.address, modbus),
          optionsModel(p.baudrate, static_cast<int>(settings.baudrate), !qv),
          optionsModel(p.termination, settings.enableTerminationResistor ? 1 : 0, !qv),
          optionsModel(p.sourcePoint, static_cast<int>(settings.sourcePoint), !qv),
          numberModel(p.instanceNumber, settings.instanceNumber, bacnet),
          numberModel(p.maxMaster, settings.maxMaster, bacnet),
          optionsModel(p.parity, static_cast<int>(settings.format), modbus),
      }};
  return {std::move(communication), std::move(busConfiguration)};
}

void Rs485Cubit::onReadSuccess(const DeviceConfiguration& configuration) {
  auto sections = buildSections(configuration);
  // The same sections serve as the current and the initial ones, and no edits or address changes
  // are carried over.
  publish(Rs485EditingState{configuration, std::nullopt, {}, sections, sections});
}

void Rs485Cubit::onPropertyChanged(const DisplayParameter& parameter, const ParameterValue& value) {
  if (parameter.displayType == DisplayType::numberType) {
    applyNumber(parameter, integerOf(value));
    return;
  }
  if (parameter.displayType != DisplayType::enumType) return;
  const int chosen = integerOf(value);
  applyInteger(parameter, chosen);
  // Fetched after applyInteger because that call published a new state; a pointer taken earlier
  // would refer to the replaced one.
  const auto* editing = state().as<Rs485EditingState>();
  if (!editing || !(parameter.name == parameters_.busProtocol.name)) return;
  // A new protocol brings the address into its own range.
  const auto address = numberIn(editing->shownConfiguration(), Rs485Properties::address()).value_or(0);
  // Passing the present address through applyNumber clamps it to the new protocol's limits. With a
  // maximum of 127, an address of 200 becomes 127, while 50 stays.
  if (chosen == static_cast<int>(CommunicationModuleMode::bACNetMode)) applyNumber(parameters_.bacNetAddress, address);
  if (chosen == static_cast<int>(CommunicationModuleMode::modbusMode)) applyNumber(parameters_.modbusAddress, address);
}

// A missing limit is not applied. With limits of 1 and 127, an entry of 0 becomes 1 and 300
// becomes 127.
void Rs485Cubit::applyNumber(const DisplayParameter& parameter, int value) {
  double v = value;
  if (parameter.minValue) v = std::max(v, *parameter.minValue);
  if (parameter.maxValue) v = std::min(v, *parameter.maxValue);
  applyInteger(parameter, static_cast<int>(v));
}

void Rs485Cubit::applyInteger(const DisplayParameter& parameter, int value) {
  const auto* editing = state().as<Rs485EditingState>();
  // Edits outside the editing state are dropped, and a parameter without an input property has
  // nowhere to store its value.
  if (!editing || parameter.inputDeviceProperties.empty()) return;
  auto next = *editing;
  // Starts from the values shown now, so earlier edits are kept. The configuration as read is not
  // altered, which onRevert and hasUnsavedChanges depend on.
  auto values = next.shownConfiguration().propertyToValue();
  values.set(parameter.inputDeviceProperties.front(), real(value));
  next.editedDeviceConfiguration = next.deviceConfiguration.updateProperties(values);
  if (parameter.name == "DeviceQvAddress")
    if (const auto mode = usb::addressModeAt(value))
      next.addressChanges.set(parameter.inputDeviceProperties.front(), real(usb::busCode(*mode)));
  // Rebuilt as a whole because a changed protocol shows and hides other fields.
  next.sections = buildSections(*next.editedDeviceConfiguration);
  publish(std::move(next));
}

// Clears addressChanges together with the edits; otherwise a discarded address would still be sent
// by the next write.
void Rs485Cubit::onRevert() {
  const auto* editing = state().as<Rs485EditingState>();
  if (!editing) return;
  auto sections = buildSections(editing->deviceConfiguration);
  publish(Rs485EditingState{editing->deviceConfiguration, std::nullopt, {}, sections, sections});
}

// Only moves the edits into the writing state and sends nothing itself. Called in another state,
// it does nothing.
void Rs485Cubit::onWrite() {
  const auto* editing = state().as<Rs485EditingState>();
  if (editing) publish(Rs485WritingState::fromEditingState(*editing));
}

QCoro::Task<Rs485Cubit::ValuesResult> Rs485Cubit::write(std::shared_ptr<DeviceConnector> connector,
                                                       HalvexDevicePtr device) {
  const auto* writingState = state().as<Rs485WritingState>();
  auto usbConnector = std::dynamic_pointer_cast<usb::UsbDeviceConnector>(connector);
  if (!writingState || !usbConnector || !deps_.moduleSettings || !deps_.addresser)
    co_return ValuesResult::error(generalError("The RS-485 settings cannot be written now"));
  const auto editing = writingState->editingState;  // a copy: the state changes while this runs
  CommunicationModuleSettings settings;
  // Converted before the device is touched, so settings that cannot be converted end in an error
  // with the address still unchanged.
  try {
    settings = CommunicationModuleSettings::fromConfiguration(editing.shownConfiguration());
  } catch (const std::exception& e) {
    co_return ValuesResult::error(generalError(e.what()));
  }
  auto usbDevice = std::dynamic_pointer_cast<usb::UsbHalvexDevice>(device);
  // addressChanges stays empty until an address is chosen, and its entry is a bus code rather than
  // the number shown in the sections.
  const auto addressChange = numberIn(editing.deviceConfiguration.copyWithNewPropertyToValue(editing.addressChanges),
                                      Rs485Properties::deviceQvAddress());
  std::optional<usb::AddressMode> newMode;
  if (addressChange) {
    // The range is checked before the cast to uint8_t, which would otherwise wrap 256 to 0 and
    // look up a different address.
    const auto mode = *addressChange >= 0 && *addressChange <= 255
                          ? usb::addressModeFromBusCode(static_cast<uint8_t>(*addressChange))
                          : std::nullopt;
    if (!mode) co_return ValuesResult::error(generalError("No QV address has that bus code"));
    const auto serial = access_->device()->metadata()->serialNumber();
    auto addresser = usbConnector->buildQvBusAddresser();
    // The pp mode is set by removing the address; the other modes are assigned through setAddress.
    if (*mode == usb::AddressMode::pp) {
      auto done = co_await deps_.addresser->deAddress(addresser, serial);
      if (done.isError()) co_return ValuesResult::error(*done.errorResponse());
    } else {
      auto done = co_await deps_.addresser->setAddress(*mode, addresser, serial);
      if (done.isError()) co_return ValuesResult::error(*done.errorResponse());
    }
    // Keeps the device object in step with the address the device has just been given, even if the
    // settings write below fails.
    if (usbDevice) usbDevice->setAddressMode(*mode);
    newMode = mode;
  }
  // A newly set address comes first, because the settings must go to where the device answers now.
  // Next is the device's own mode, and the connector's only when the device is not a USB one.
  const auto moduleAddress = newMode ? *newMode : usbDevice ? usbDevice->addressMode() : usbConnector->addressMode();
  auto configurator = usbConnector->buildCommunicationModuleConfigurator(moduleAddress);
  auto written = co_await deps_.moduleSettings->setCommunicationModuleSettings(configurator, settings);
  if (written.isError()) co_return ValuesResult::error(*written.errorResponse());
  // The empty map means that no written values are handed back to the caller.
  co_return ValuesResult::success(PropertyToValueMap{});
}

// Carries the edits along through pause and error, so that onBack can restore them. Reports that
// arrive outside the writing state are ignored.
void Rs485Cubit::setWriting(bool paused, bool error) {
  const auto* writing = state().as<Rs485WritingState>();
  if (writing) publish(Rs485WritingState{writing->editingState, paused, error});
}
void Rs485Cubit::onWriting() { setWriting(false, false); }
void Rs485Cubit::onWritePaused() { setWriting(true, false); }
void Rs485Cubit::onWriteError() { setWriting(false, true); }
void Rs485Cubit::onWriteSuccess() { publish(Rs485SuccessState{}); }

// Going back from a write returns to the editing state with all edits and logs nothing. From
// editing or reading it logs a cancelled event without changing the state; both have a step name,
// so the dereference is valid.
void Rs485Cubit::onBack() {
  if (const auto* writing = state().as<Rs485WritingState>()) {
    publish(writing->editingState);
    return;
  }
  if (state().as<Rs485EditingState>() || state().as<Rs485ReadingState>()) events_.cancelled(*state().stepName());
}

// Also logs a cancelled event while writing. On success there is no step name, so a finished
// workflow is not logged as cancelled.
void Rs485Cubit::onClose() {
  if (const auto step = state().stepName()) events_.cancelled(*step);
}

}  // namespace halvex::ui::workflows
