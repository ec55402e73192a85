/*
 * Turns a caught failure, held as an exception_ptr, into localized text for the user. The pointer
 * is rethrown to get at the exception, whose exact class is then compared with a chain of listed
 * classes; when nothing in the chain returns, the general sentence for the connection type is
 * used. The USB page rethrows the same pointer a second time to read the device's error code and
 * puts its text on a new line below the sentence. No state is kept between calls.
 */
#include "ui/communication_errors/error_message_mapper.h"

#include <typeindex>

#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/device/exceptions/workflow_device_exceptions.h"
#include "infrastructure/data_provider/app_info_repository.h"
#include "shared/ioc/service_provider.h"

namespace halvex::ui {

namespace {

std::string locatorAppName() { return ioc::serviceLocator()->get<settings::AppInfoRepository>()->getAppName(); }

// The result is HTML, a heading followed by a bullet list, so the view that shows it has to render
// rich text. The items appear in the order of the braced list.
std::string noTagFoundText(const l10n::AppLocalizations& t) {
  std::string html(t.connectDeviceIosNfcTimeoutExceptionHeading());
  html += "<ul>";
  for (auto item : {t.connectDeviceIosNfcTimeoutExceptionNfcChipTooFarAway(),
                    t.connectDeviceIosNfcTimeoutExceptionNfcDisabled(),
                    t.connectDeviceIosNfcTimeoutExceptionVavTessaroWithPanasonic()}) {
    html += "<li>";
    html += item;
    html += "</li>";
  }
  html += "</ul>";
  return html;
}

// Only Bluetooth has a sentence of its own; every other connection type shares the communication
// error.
std::string generalText(const l10n::AppLocalizations& t, ConnectionType type) {
  return std::string(type == ConnectionType::ble ? t.connectDeviceBleConnectionError()
                                                 : t.connectDeviceCommunicationError());
}

}  // namespace

std::string ErrorMessageMapper::getDeviceCommunicationErrorMessage(const l10n::AppLocalizations& t,
                                                                   const std::exception_ptr& error,
                                                                   ConnectionType connectionType,
                                                                   const std::optional<std::string>& addressMode,
                                                                   const AppNameSource& appName) {
  // Rethrowing a null exception_ptr is not allowed, so an empty pointer gets its answer before the
  // try block.
  if (!error) return generalText(t, connectionType);
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    // Because e is a reference to a polymorphic class, typeid gives the class that was really
    // thrown, not std::exception.
    const std::type_index type(typeid(e));
    auto is = [&](const std::type_info& candidate) { return type == std::type_index(candidate); };
    if (is(typeid(DeviceBPowerStateMismatchException))) return std::string(t.trivexDeviceBPowerSupplyMustBeSameAsDeviceB());
    if (is(typeid(DeviceAlreadyUsedInWorkflowException))) return std::string(t.connectedDeviceAlreadyUsedInWorkflow());
    if (is(typeid(DeviceNotCompatibleWithInitialDeviceException)))
      return std::string(t.connectedDeviceNotCompatibleWithInitialDevice());
    // The message needs an address to name. Without one the collision matches nothing further down
    // and ends with the general text.
    if (is(typeid(usb::BusCollisionException)) && addressMode) return t.busCollisionOnAddress(*addressMode);
    if (is(typeid(usb::ExternalQvBusMasterActiveException))) return std::string(t.externalQvBusMasterActiveError());
    if (is(typeid(nfc::NfcNoTagFoundException))) return noTagFoundText(t);
    if (is(typeid(usb::UsbGatewayUnavailableException))) return std::string(t.yknGatewayUnavailable());
    if (is(typeid(usb::ConnectionToUsbGatewayLostException))) return std::string(t.connectionToYknGatewayLost());
    if (is(typeid(BleGatewayDisconnectedException))) return std::string(t.connnectDeviceBleGatewayDisconnected());
    if (is(typeid(NotAllValuesCouldBeWrittenToDeviceException)))
      return std::string(t.connectDeviceNotAllValuesCouldBeWritten());
    // Three different causes share one sentence, because to the user each means that the scanned
    // data is invalid.
    if (is(typeid(nfc::InvalidNdefStructureException)) || is(typeid(InvalidCrcException)) ||
        is(typeid(EepromUninitializedException)))
      return std::string(t.connectDeviceInvalidDataScanned());
    // The locator is asked only when the caller passed no source, so a caller with its own source
    // does not need a registered repository.
    if (is(typeid(NoMatchingDeviceProfileException)))
      return t.connectDeviceFieldDeviceNotSupported(appName ? appName() : locatorAppName());
    if (is(typeid(UnsupportedNfcTagTypeException))) return std::string(t.connectDeviceInvalidNfcTagType());
    if (is(typeid(DeviceWrongSerialNumberException))) {
      // The exact class match in the condition above is what permits this static_cast. The wording
      // then depends on how the device was connected, with NFC as the default branch.
      const auto& serial = static_cast<const DeviceWrongSerialNumberException&>(e).expectedSerialNumber();
      switch (connectionType) {
        case ConnectionType::usb: return t.connectDeviceUsbWrongSerialNumberError(serial);
        case ConnectionType::ble: return t.connectDeviceBleWrongSerialNumberError(serial);
        default: return t.connectDeviceNfcWrongSerialNumberError(serial);
      }
    }
    if (is(typeid(DeviceWrongPowerStateException))) return std::string(t.connectDeviceWrongPowerStateError());
    if (is(typeid(usb::ConnectionToDeviceLostException))) return std::string(t.connectionToHalvexDeviceLost());
    if (is(typeid(usb::NoCommunicationModuleException))) return std::string(t.deviceHasNoCommunicationModule());
  } catch (...) {
  }
  // Reached by a class that is not listed, by a bus collision without an address and by a thrown
  // value that does not derive from std::exception.
  return generalText(t, connectionType);
}

// Here the catch clause selects by class, so subclasses of the USB exception count too, unlike in
// the exact comparison above. An answer without an error code gives no cause, just like an
// unrelated failure.
std::optional<std::string> ErrorMessageMapper::busErrorAnswerCause(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const usb::GeneralUsbDeviceCommunicationException& e) {
    if (e.errorCode()) return usb::text(*e.errorCode());
  } catch (...) {
  }
  return std::nullopt;
}

// A plain GeneralUsbDeviceCommunicationException is not in the chain, so with an error code it
// gives the general communication sentence, a line break and the text of that code. Without a
// cause the sentence stands alone.
std::string ErrorMessageMapper::getUsbPageMessage(const l10n::AppLocalizations& t, const std::exception_ptr& error,
                                                  const std::optional<std::string>& addressMode,
                                                  const AppNameSource& appName) {
  auto text = getDeviceCommunicationErrorMessage(t, error, ConnectionType::usb, addressMode, appName);
  if (auto cause = busErrorAnswerCause(error)) text += "\n" + *cause;
  return text;
}

}  // namespace halvex::ui
