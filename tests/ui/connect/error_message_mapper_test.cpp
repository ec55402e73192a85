/*
 * Pins the English sentence that ErrorMessageMapper returns for a communication failure. Each
 * failure is wrapped in an exception_ptr and goes through message() together with the connection
 * kind and an optional bus address, since both can change the wording. Further tests cover the
 * separate cause taken from a bus error code, and the list of reasons shown when no NFC tag is
 * found.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/device/exceptions/workflow_device_exceptions.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/communication_errors/error_message_mapper.h"

namespace halvex::ui {
namespace {

std::shared_ptr<const l10n::AppLocalizations> english() { return l10n::lookupAppLocalizations(l10n::Locale::parse("en")); }

// The callback supplies the application name, which turns up in the sentence for an unsupported
// field device. Leaving out the address stands for a failure with no known bus address.
std::string message(std::exception_ptr error, ConnectionType type, std::optional<std::string> address = std::nullopt) {
  // The temporary pointer from english() lives until the end of this statement, so the reference
  // to the texts stays valid while the mapper runs.
  return ErrorMessageMapper::getDeviceCommunicationErrorMessage(*english(), error, type, address,
                                                                [] { return std::string("Ovrella"); });
}
// Takes the exception by its own static type, because make_exception_ptr stores a copy of exactly
// that type. Passing a derived failure through a base type would slice it and test the wrong row.
template <typename E>
std::exception_ptr failure(E e) {
  return std::make_exception_ptr(std::move(e));
}

// A kind of the USB branch that the table does not list: it must not take its parent's row.
class SomeLaterUsbFailure : public usb::ConnectionToUsbGatewayLostException {};

TEST(ErrorMessageMapperTest, EachFailureGetsItsOwnSentence) {
  // An address of {} means none was given, which is not the same as an empty string.
  struct Case {
    std::exception_ptr error;
    ConnectionType type;
    std::optional<std::string> address;
    std::string expected;
  };
  // Some failures appear more than once because the type alone does not settle the text. A bus
  // collision names "QV3" when that address is given and falls back to the general sentence
  // without one. A wrong serial number keeps its first sentence and changes the instruction for
  // USB, BLE and NFC. The fallback also depends on the connection: BLE asks to hold the converter
  // up again, while USB and NFC say that no connection could be established. SomeLaterUsbFailure
  // must get that fallback and not its parent's "Converter disconnected". A null pointer is valid
  // input and gets the fallback too.
  const Case cases[] = {
      {failure(DeviceBPowerStateMismatchException()), ConnectionType::nfc, {},
       "State of the power supply must be the same as on Device A."},
      {failure(DeviceAlreadyUsedInWorkflowException()), ConnectionType::nfc, {},
       "Device was already used in this workflow. Please scan another device."},
      {failure(DeviceNotCompatibleWithInitialDeviceException()), ConnectionType::ble, {},
       "The device was not compatible with the initial device. Hold the converter/smartphone against a compatible "
       "device."},
      {failure(NotAllValuesCouldBeWrittenToDeviceException(nullptr)), ConnectionType::usb, {},
       "Not all values could be written to the device."},
      {failure(EepromUninitializedException()), ConnectionType::nfc, {},
       "Invalid data scanned. Turn on the power to the device and scan again."},
      {failure(usb::BusCollisionException()), ConnectionType::usb, "QV3", "Bus collision on address QV3"},
      {failure(usb::BusCollisionException()), ConnectionType::usb, {}, "Connection could not be established."},
      {failure(usb::ExternalQvBusMasterActiveException()), ConnectionType::usb, "PP",
       "External QV-Master active, app cannot be used"},
      {failure(usb::UsbGatewayUnavailableException()), ConnectionType::usb, {}, "Converter unavailable"},
      {failure(usb::ConnectionToUsbGatewayLostException()), ConnectionType::usb, {}, "Converter disconnected"},
      {failure(BleGatewayDisconnectedException()), ConnectionType::ble, {}, "BLE Converter disconnected"},
      {failure(InvalidCrcException()), ConnectionType::usb, {},
       "Invalid data scanned. Turn on the power to the device and scan again."},
      {failure(nfc::InvalidNdefStructureException()), ConnectionType::nfc, {},
       "Invalid data scanned. Turn on the power to the device and scan again."},
      {failure(NoMatchingDeviceProfileException()), ConnectionType::usb, {},
       "Field device is not supported by this version of Ovrella"},
      {failure(UnsupportedNfcTagTypeException()), ConnectionType::nfc, {}, "No field device detected"},
      {failure(DeviceWrongSerialNumberException("12345-12345-123-123")), ConnectionType::usb, {},
       "Transfer is intended for 12345-12345-123-123. Connect to the correct field device."},
      {failure(DeviceWrongSerialNumberException("12345-12345-123-123")), ConnectionType::ble, {},
       "Transfer is intended for 12345-12345-123-123. Hold the converter up to the correct field device."},
      {failure(DeviceWrongSerialNumberException("12345-12345-123-123")), ConnectionType::nfc, {},
       "Transfer is intended for 12345-12345-123-123. Hold your smartphone or tablet up to the correct field device."},
      {failure(DeviceWrongPowerStateException()), ConnectionType::usb, {},
       "The power supply must be in the same state as when the data is read."},
      {failure(usb::ConnectionToDeviceLostException()), ConnectionType::usb, "QV1", "Device disconnected"},
      {failure(usb::NoCommunicationModuleException()), ConnectionType::usb, "QV1",
       "The device has no RS-485 communication module."},
      // Not listed: the general text of the view's kind.
      {failure(SomeLaterUsbFailure()), ConnectionType::usb, {}, "Connection could not be established."},
      {failure(GeneralDeviceCommunicationException("x")), ConnectionType::ble, {},
       "Hold the converter up to the NFC interface again."},
      {failure(std::runtime_error("not a device failure")), ConnectionType::nfc, {},
       "Connection could not be established."},
      {nullptr, ConnectionType::usb, {}, "Connection could not be established."},
  };
  // A mismatch does not stop the loop, so one run reports each row that differs.
  for (const auto& c : cases) EXPECT_EQ(message(c.error, c.type, c.address), c.expected);
}

// A device's error answer names its cause beside the general sentence; nothing else has one.
TEST(ErrorMessageMapperTest, OnlyABusErrorAnswerHasACauseOfItsOwn) {
  // The first three rows share one exception type. Codes 12 and 18 yield a cause, while the same
  // type built from plain text yields none, so the cause hangs on the code and not on the type.
  const std::pair<std::exception_ptr, std::optional<std::string>> cases[] = {
      {failure(usb::GeneralUsbDeviceCommunicationException::forQvErrorCode(12)), "Command Not Permitted"},
      {failure(usb::GeneralUsbDeviceCommunicationException::forQvErrorCode(18)), "Bus Busy"},
      {failure(usb::GeneralUsbDeviceCommunicationException("no answer")), std::nullopt},
      {failure(usb::ConnectionToDeviceLostException()), std::nullopt},
      {failure(std::runtime_error("not a device failure")), std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& [error, cause] : cases) EXPECT_EQ(ErrorMessageMapper::busErrorAnswerCause(error), cause);
  // A failure that has a cause still gets the general sentence here, even with an address, so a
  // caller who wants the cause must ask for it separately.
  EXPECT_EQ(message(failure(usb::GeneralUsbDeviceCommunicationException::forQvErrorCode(12)), ConnectionType::usb, "QV2"),
            "Connection could not be established.")
      << "the sentence itself stays the general one";
}

TEST(ErrorMessageMapperTest, NoTagFoundIsOneFragmentWithAClosedListOfThreeReasons) {
  const auto text = message(failure(nfc::NfcNoTagFoundException()), ConnectionType::nfc);
  // Searching backwards from position 0 can match only at the start, so this is a prefix check:
  // the list opens straight after the sentence.
  EXPECT_EQ(text.rfind("Connection could not be established. The reason could be:<ul>", 0), 0u) << text;
  size_t items = 0;
  // Each search resumes one character past the previous hit, so no item is counted twice. Closing
  // tags do not match because of their slash.
  for (size_t at = text.find("<li>"); at != std::string::npos; at = text.find("<li>", at + 1)) ++items;
  EXPECT_EQ(items, 3u);
  EXPECT_NE(text.find("Too far away from the NFC chip."), std::string::npos);
  // The two closing tags are five characters each, so the last ten must be exactly these and
  // nothing may follow the list.
  EXPECT_EQ(text.substr(text.size() - 10), "</li></ul>");
}

}  // namespace
}  // namespace halvex::ui
