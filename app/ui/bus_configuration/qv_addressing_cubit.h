#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device_communication/connectivity/usb/qv_bus_addresser/qv_bus_addresser_handler.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_bus_scanner_handler.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "domain/device/serial_number.h"
#include "domain/device/serial_number_typing.h"
#include "halvex_logging/logger.h"
#include "ui/bus_configuration/qv_configuration_item.h"
#include "ui/bus_configuration/qv_bus_run.h"

namespace halvex::ui {

struct QvAddressingItem {
  int index = 0;
  std::string serialNumberString;  // empty: a free row
  std::string deviceType;
  usb::AddressMode addressMode = usb::AddressMode::qv_1;
  bool isAddressModeUnique = true;
  QvConfigurationItemStatus status = QvConfigurationItemStatus::empty;
  std::optional<bool> canBeAddressUpToQv16;
  bool wasMoved = false;

  std::optional<SerialNumber> serialNumber() const {
    if (serialNumberString.empty()) return std::nullopt;  // a free row, not a typing error
    // A half-typed number is the field's state (it shows "Invalid Serial Number"), not an error.
    return SerialNumberStringParser::parseQuietly(serialNumberString);
  }
  bool isSerialNumberValid() const { return serialNumber().has_value(); }
  int addressNumber() const { return usb::number(addressMode); }
  bool operator==(const QvAddressingItem&) const = default;
  std::string toString() const;
};

struct QvAddressingState {
  std::vector<QvAddressingItem> items;
  bool isProcessing = false;
  bool isDoingSanityCheck = false;
  bool isCancelling = false;
  bool hasAddressedAllDevices = false;
  bool showTooManyDevicesError = false;          // one-shot
  bool showAddressChangesNeededWarning = false;  // one-shot

  // Sixteen free rows, row i on QV(i+1).
  static QvAddressingState initial();
  bool hasUnsavedChanges() const;
  // Some row holds a text that is no serial number.
  bool hasInvalidSerialNumber() const;
  bool operator==(const QvAddressingState&) const = default;
};

// How the sanity check finds out whether the device at an address takes all 16 addresses.
enum class AddressCapability { sixteenAddresses, eightAddresses, deviceLost, failed };
using AddressCapabilityReader =
    std::function<QCoro::Task<AddressCapability>(std::shared_ptr<usb::UsbDeviceConnector>, usb::AddressMode)>;
// The capability from the connected device's UI profile (parameter "DeviceQvAddress" with more
// than 9 options: 16 addresses), through DeviceServices of the locator.
AddressCapabilityReader deviceServicesCapabilityReader();

// The addressing tab's table and its bus runs: pre-addressing (scan, then PPX), address setting
// (row by row, then the 8/16-address sanity check) and the automatic address change.
class QvAddressingCubit final : public QvBusRunCubit<QvAddressingState>,
                                public std::enable_shared_from_this<QvAddressingCubit> {
public:
  using AddressConflictQuestion = std::function<QCoro::Task<bool>(usb::AddressMode)>;
  struct Dependencies {
    std::shared_ptr<usb::QvBusAddresserHandler> addresserHandler;
    std::shared_ptr<usb::QvBusScannerHandler> scannerHandler;
    AddressCapabilityReader capability;
    std::chrono::milliseconds operationTimeout = std::chrono::seconds(30);
  };
  // Made shared: runs keep their holder alive until they notice it closed.
  static std::shared_ptr<QvAddressingCubit> create(AddressConflictQuestion question,
                                                   std::shared_ptr<usb::UsbDeviceConnector> connector,
                                                   Dependencies dependencies);
  QvAddressingCubit(AddressConflictQuestion question, std::shared_ptr<usb::UsbDeviceConnector> connector,
                    Dependencies dependencies);

  void onQvDeviceDetected(const usb::QvDevice& device);
  QCoro::Task<void> onAutoPreAddressing();
  QCoro::Task<void> scanBusForQvDevices();
  QCoro::Task<void> setQvAddressForPpxEnabledDevices();
  QCoro::Task<void> onSetAddress();
  QCoro::Task<void> performSanityCheck();
  void onChangeAddressesAutomatically();
  void onAddressChanged(int index, usb::AddressMode address);
  void onSerialNumberChanged(int index, const std::string& text);
  void onCancel();
  void close() override;

private:
  void listenToAddressButtons();
  template <typename F>
  void updateItem(int index, F&& change) {
    update([&](QvAddressingState& s) { change(s.items[static_cast<size_t>(index)]); });
  }
  QCoro::Task<QvConfigurationItemStatus> resolveOccupiedAddress(usb::AddressMode address, SerialNumber serial,
                                                                std::optional<SerialNumber> occupying);

  AddressConflictQuestion question_;
  std::shared_ptr<usb::UsbDeviceConnector> connector_;
  Dependencies d_;
  std::shared_ptr<usb::QvBusAddresser> addresser_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex::ui
